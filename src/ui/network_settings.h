#pragma once
// The window's settings for the network: SatNOGS DB for "Open SatNOGS DB…" and the SiDS
// server the live client forwards its frames to, from conf.ini and the environment.

#include <optional>
#include <string>
#include <vector>

#include "archive/satnogs_db_client.h"
#include "archive/sids_forwarder.h"
#include "config/app_config.h"
#include "config/folders.h"

namespace kx {

// What "Open SatNOGS DB…" asks first: the API of SATNOGS_DB_URL (else the public one), the
// satellite of NORAD, and the token of SATNOGS_DB_TOKEN in conf.ini, else the environment's.
SatnogsDbQuery SatnogsDbQueryOf(const AppConfig& config,
                                const EnvironmentLookup& environment = SystemEnvironment);

// Where the live client forwards its frames, and what the station says of itself.
struct ForwardSettings {
    std::string url;
    SidsStation station;
};

// The SiDS server of FORWARD_URL with NORAD, CALLSIGN, LAT and LON; nothing when no forward
// URL is set, or when the settings cannot be used (then NetworkSettingsProblems says why).
std::optional<ForwardSettings> ForwardSettingsOf(const AppConfig& config);

// What in those settings cannot be used, one entry per finding, for the status line of start.
std::vector<std::string> NetworkSettingsProblems(const AppConfig& config);

}  // namespace kx
