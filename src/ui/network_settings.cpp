/*
 * Turns the loaded configuration into the SatNOGS DB query and the forwarding settings, and lists
 * the settings that cannot be used. ForwardProblem serves both ForwardSettingsOf and
 * NetworkSettingsProblems, so forwarding is dropped exactly when a reason for it is reported.
 */
#include "ui/network_settings.h"

#include "archive/http_client.h"
#include "config/version.h"

namespace kx {

namespace {

// Why the forward settings cannot be used, or empty.
std::string ForwardProblem(const AppConfig& config) {
    if (!IsHttpUrl(config.ForwardUrl))
        return "FORWARD_URL is not an http:// or https:// URL; frames are not forwarded";
    // NORAD 0 counts as unset; LAT and LON are optional and must both be present.
    if (config.Norad == 0 || config.Callsign.empty() || !config.Latitude || !config.Longitude)
        return "FORWARD_URL needs NORAD, CALLSIGN, LAT and LON; frames are not forwarded";
    return {};
}

}  // namespace

SatnogsDbQuery SatnogsDbQueryOf(const AppConfig& config, const EnvironmentLookup& environment) {
    SatnogsDbQuery query;
    // With no SATNOGS_DB_URL, the query's own default base URL stays.
    if (!config.SatnogsDbUrl.empty()) query.baseUrl = config.SatnogsDbUrl;
    query.norad = config.Norad;
    query.token = config.SatnogsDbToken;
    // A token in conf.ini wins. The environment is asked only when that is empty, and a missing
    // variable leaves the token empty.
    if (query.token.empty()) query.token = environment("SATNOGS_DB_TOKEN").value_or("");
    return query;
}

std::optional<ForwardSettings> ForwardSettingsOf(const AppConfig& config) {
    // An empty FORWARD_URL gives nothing without a problem, unlike an unusable one.
    if (config.ForwardUrl.empty() || !ForwardProblem(config).empty()) return std::nullopt;
    // Latitude and Longitude are known to be set here, because ForwardProblem returned empty.
    return ForwardSettings{config.ForwardUrl,
                           {config.Norad, config.Callsign, *config.Latitude, *config.Longitude,
                            std::string("kestralix ") + kProgramVersion}};
}

std::vector<std::string> NetworkSettingsProblems(const AppConfig& config) {
    std::vector<std::string> problems;
    if (!config.SatnogsDbUrl.empty() && !IsHttpUrl(config.SatnogsDbUrl))
        problems.push_back("SATNOGS_DB_URL is not an http:// or https:// URL");
    if (!config.ForwardUrl.empty()) {
        if (std::string problem = ForwardProblem(config); !problem.empty())
            problems.push_back(std::move(problem));
    }
    return problems;
}

}  // namespace kx
