/*
 * Turns the text of a channels file into a compiled set of derived channels, or into a list of
 * faults with line and column. ChannelsFileParser reads the file line by line into sections, each
 * holding a name with formula, unit, decimals and key entries. It then checks every name and key
 * against the channel table, the archives' own column names and the earlier sections, and compiles
 * each formula with muparser. Every channel key and derived key is bound to one slot of a shared
 * variables array, and the channels are ordered so each is computed after the derived channels it
 * reads. Evaluate fills that array from a record and runs the formulas in that order.
 */
#include "decode/derived_channels.h"

#include <muParser.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

#include "decode/channel_lookup.h"
#include "decode/number_text.h"
#include "util/ascii_text.h"
#include "util/file_io.h"
#include "util/number_parse.h"

namespace kx {

namespace {

constexpr double kNoValue = std::numeric_limits<double>::quiet_NaN();
// The transponder's UNDEF state: no number a formula could use.
constexpr double kTransponderUndefined = 2;

std::string Quoted(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

bool IsNameCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// A key as formulas and databases take it: a lower case ASCII letter, then lower case ASCII
// letters, digits and "_".
bool IsUsableKey(std::string_view key) {
    // Starting with a lower case letter keeps keys that start with a digit or "_" out, even though
    // such characters are allowed later.
    if (key.empty() || key.front() < 'a' || key.front() > 'z') return false;
    return std::ranges::all_of(key,
                               [](char c) { return IsNameCharacter(c) && AsciiLower(c) == c; });
}

// Names the archives give columns and fields of their own: the SQLite tables' time and frame
// columns, InfluxDB's time and station tag.
constexpr std::string_view kArchiveNames[] = {"rx_time", "rx_unix_ms", "obc_time", "obc_unix",
                                              "frame",   "time",       "station"};

// Where the variable `name` first stands in `formula` as a whole word, from 0.
std::size_t PositionOfName(std::string_view formula, std::string_view name) {
    for (std::size_t at = formula.find(name); at != std::string_view::npos;
         at = formula.find(name, at + 1)) {
        // A match is only taken when it is not part of a longer name: "t" inside "temp" or "t_2"
        // is passed over.
        const bool startsWord = at == 0 || !IsNameCharacter(formula[at - 1]);
        const std::size_t end = at + name.size();
        if (startsWord && (end == formula.size() || !IsNameCharacter(formula[end]))) return at;
    }
    // With no whole-word match the column falls back to the formula's first character.
    return 0;
}

// muparser's message without the position it appends, which the fault's column gives.
std::string ParserMessage(const mu::Parser::exception_type& error) {
    std::string message = error.GetMsg();
    // Only the first tail found is cut, so a message holding both phrases loses everything from
    // the earlier-listed one on.
    for (const char* tail : {" found at position", " at position"}) {
        if (const auto at = message.find(tail); at != std::string::npos) {
            message.erase(at);
            break;
        }
    }
    while (!message.empty() && (message.back() == '.' || message.back() == ' ')) message.pop_back();
    return message;
}

// A section of the channels file as it is read (outside the parser: a nested class with member
// initializers is not complete for std::optional inside its enclosing class, which clang refuses).
struct ChannelsFileSection {
    DerivedChannel channel;
    int formulaLine = 0, unitLine = 0, decimalsLine = 0, keyLine = 0;
    int formulaColumn = 0;  // where the formula's text starts on its line, from 1
};

}  // namespace

class ChannelsFileParser {
public:
    ChannelsFileParse Run(std::string_view text) {
        // A leading UTF-8 byte order mark would otherwise become part of the first line's text.
        if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
        while (!text.empty()) {
            const auto end = text.find('\n');
            const std::string_view line = text.substr(0, end);
            // A last line without a newline is taken whole and empties the text, ending the loop.
            text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
            ++line_;
            ReadLine(line);
        }
        // The last section has no following "[" line to close it.
        EndSection();
        // The formulas are compiled when every name is sound, to report their faults too.
        const std::size_t faultsBefore = errors_.size();
        CheckNames();
        // Compiling is skipped after name faults or an empty formula or refused key: binding
        // variables with wrong or empty names would only add confusing faults.
        if (errors_.size() == faultsBefore && !uncompilable_) Compile();
        if (errors_.empty()) Order();
        // Faults found in different passes (reading, names, compiling, cycles) end up in file
        // order; the stable sort keeps faults of one line in the order they were found.
        std::ranges::stable_sort(errors_, {}, &ChannelsFileError::line);
        ChannelsFileParse parse;
        if (errors_.empty()) {
            // Channels are handed out only when there is no fault at all, so the caller never sees
            // a partly compiled set.
            parse.channels = std::move(channels_);
        }
        parse.errors = std::move(errors_);
        return parse;
    }

private:
    using Section = ChannelsFileSection;

    void Error(std::string reason, int line = 0, int column = 0) {
        errors_.push_back({line ? line : line_, column, std::move(reason)});
    }

    void ReadLine(std::string_view raw) {
        const std::string_view line = TrimBlanks(raw);
        if (line.empty() || line.front() == ';' || line.front() == '#') return;
        if (line.front() == '[') {
            EndSection();
            // "[]", "[ ]" and a line without a closing "]" all give an empty name.
            const std::string_view name = line.back() == ']'
                                              ? TrimBlanks(line.substr(1, line.size() - 2))
                                              : std::string_view{};
            if (name.empty()) {
                Error("a section is a derived channel's name in [ ]");
                section_.reset();
                // section_ stays empty while inSection_ is set, so the keys that follow are
                // dropped silently at the check below rather than each reported.
                inSection_ = true;  // its lines are not faults of their own
                return;
            }
            section_.emplace();
            section_->channel.name = name;
            section_->channel.line = line_;
            inSection_ = true;
            return;
        }
        const auto equals = line.find('=');
        if (equals == std::string_view::npos) {
            Error("expected KEY = VALUE, a [name] line or a comment");
            return;
        }
        const std::string_view key = TrimBlanks(line.substr(0, equals));
        const std::string_view value = TrimBlanks(line.substr(equals + 1));
        if (!inSection_) {
            Error(Quoted(key) + " comes before the first [name] section");
            return;
        }
        if (!section_) return;  // the section's fault is reported already
        // value is a view into raw, so the pointer difference is the value's offset in the
        // unmodified line; adding 1 makes the column count from 1, leading blanks included.
        ReadKey(key, value, static_cast<int>(value.data() - raw.data()) + 1);
    }

    void ReadKey(std::string_view key, std::string_view value, int valueColumn) {
        DerivedChannel& channel = section_->channel;
        // Each key's line field doubles as its "already seen" mark: line_ is at least 1 here, so 0
        // means not seen yet.
        int* seen = key == "formula"    ? &section_->formulaLine
                    : key == "unit"     ? &section_->unitLine
                    : key == "decimals" ? &section_->decimalsLine
                    : key == "key"      ? &section_->keyLine
                                        : nullptr;
        if (!seen) {
            Error("unknown key " + Quoted(key) + " (formula, unit, decimals, key)");
            return;
        }
        if (*seen) {
            Error("a second " + std::string(key) + " in this section (the first is on line " +
                  std::to_string(*seen) + ")");
            return;
        }
        *seen = line_;
        if (key == "formula") {
            if (value.empty()) {
                // The section still counts as having a formula (its line is recorded above), so it
                // is kept; this flag is what stops compiling.
                uncompilable_ = true;
                return Error("the formula is empty");
            }
            channel.formula = value;
            section_->formulaColumn = valueColumn;
        } else if (key == "unit") {
            channel.unit = value;
        } else if (key == "decimals") {
            const auto decimals = ParseWholeNumber(value);
            if (!decimals || *decimals < 0 || *decimals > kMostDerivedDecimals) {
                return Error("decimals needs a whole number from 0 to " +
                             std::to_string(kMostDerivedDecimals) + ", not " + Quoted(value));
            }
            channel.decimals = static_cast<int>(*decimals);
        } else {
            if (!IsUsableKey(value)) {
                // The key stays empty, and CheckNames does not derive one from the name, because
                // keyLine is already set.
                uncompilable_ = true;  // the formulas cannot be compiled without the key
                return Error("the key " + Quoted(value) +
                             " is not lower case ASCII letters, digits and _ after a letter");
            }
            channel.key = value;
        }
    }

    void EndSection() {
        if (!section_) return;
        // A section without a formula is reported at its "[name]" line and dropped from the later
        // passes.
        if (!section_->formulaLine) {
            Error(Quoted(section_->channel.name) + " has no formula", section_->channel.line);
        } else {
            sections_.push_back(std::move(*section_));
        }
        section_.reset();
    }

    // Each name and key stands for one channel: no channel's, no other section's.
    void CheckNames() {
        for (std::size_t i = 0; i < sections_.size(); ++i) {
            Section& section = sections_[i];
            DerivedChannel& channel = section.channel;
            // A key derived from the name is reported at the section's "[name]" line.
            const int keyLine = section.keyLine ? section.keyLine : channel.line;
            if (!section.keyLine) {
                channel.key = KeyFromName(channel.name);
                if (!IsUsableKey(channel.key)) {
                    Error("the name " + Quoted(channel.name) +
                              " gives no key that starts with a letter: give one with key =",
                          channel.line);
                    // Without a usable key the other checks would only repeat this fault.
                    continue;
                }
            }
            if (const ChannelDef* taken = ChannelByName(channel.name)) {
                Error("the name " + Quoted(channel.name) + " is channel " + Quoted(taken->caption) +
                          "'s",
                      channel.line);
            }
            if (std::ranges::find(kArchiveNames, channel.key) != std::end(kArchiveNames)) {
                Error("the key " + Quoted(channel.key) + " is a column of the archives", keyLine);
            }
            if (const ChannelDef* taken = ChannelByName(channel.key)) {
                Error("the key " + Quoted(channel.key) + " is channel " + Quoted(taken->caption) +
                          "'s",
                      keyLine);
            }
            // Each section is compared only with those before it, so a clash is reported once, at
            // the later section. A name clash hides a key clash with the same earlier section.
            for (std::size_t j = 0; j < i; ++j) {
                const DerivedChannel& earlier = sections_[j].channel;
                if (EqualIgnoringAsciiCase(channel.name, earlier.name) ||
                    EqualIgnoringAsciiCase(channel.name, earlier.key)) {
                    Error("the name " + Quoted(channel.name) + " is taken by " +
                              Quoted(earlier.name) + " (line " + std::to_string(earlier.line) + ")",
                          channel.line);
                } else if (channel.key == earlier.key ||
                           EqualIgnoringAsciiCase(channel.key, earlier.name)) {
                    Error("the key " + Quoted(channel.key) + " is taken by " +
                              Quoted(earlier.name) + " (line " + std::to_string(earlier.line) + ")",
                          keyLine);
                }
            }
        }
    }

    // Compiles every formula with all the channels' and derived channels' keys as variables.
    void Compile() {
        auto channels = std::unique_ptr<DerivedChannels>(new DerivedChannels());
        const std::size_t count = sections_.size();
        // Slots come in the same order as names below: first the channel table's keys, then one
        // per section. A variable's index in names is therefore its slot in variables_.
        channels->variables_.assign(kChannelCount + count, 0.0);
        std::vector<std::string> names;
        for (const ChannelDef& channel : kChannelTable) names.emplace_back(channel.key);
        for (const Section& section : sections_) names.push_back(section.channel.key);

        for (std::size_t i = 0; i < count; ++i) {
            const Section& section = sections_[i];
            const DerivedChannel& channel = section.channel;
            auto parser = std::make_unique<mu::Parser>();
            std::vector<std::size_t> reads;
            // All parsers know the same built-in functions, so the first one's function table is
            // checked once for every key. On a clash nothing is compiled.
            if (i == 0) {
                const std::size_t faultsBefore = errors_.size();
                // A variable named as a function would read as either, depending on what
                // follows it.
                for (const Section& named : sections_) {
                    if (parser->GetFunDef().contains(named.channel.key)) {
                        Error("the key " + Quoted(named.channel.key) + " is the name of a function",
                              named.keyLine ? named.keyLine : named.channel.line);
                    }
                }
                if (errors_.size() > faultsBefore) return;
            }
            try {
                for (std::size_t variable = 0; variable < names.size(); ++variable) {
                    // muparser keeps these addresses, so variables_ must not be resized or
                    // reallocated after this point.
                    parser->DefineVar(names[variable], &channels->variables_[variable]);
                }
                parser->SetExpr(channel.formula);
                // The indices of the variables a formula reads are kept. Evaluate uses them to
                // skip formulas with a missing input, and Order uses them to find dependencies
                // between derived channels.
                for (const auto& [name, address] : parser->GetUsedVar()) {
                    const auto known = std::ranges::find(names, name);
                    if (known == names.end()) {
                        Error("unknown variable " + Quoted(name) +
                                  " (a channel's key or a derived channel's)",
                              section.formulaLine,
                              section.formulaColumn +
                                  static_cast<int>(PositionOfName(channel.formula, name)));
                        continue;
                    }
                    reads.push_back(static_cast<std::size_t>(known - names.begin()));
                }
                parser->Eval();  // compiles the formula to muparser's bytecode, once
            } catch (const mu::Parser::exception_type& error) {
                // A negative position (none known) is clamped, pointing at the formula's start.
                const int position = std::max(error.GetPos(), 0);
                Error("syntax error: " + ParserMessage(error), section.formulaLine,
                      section.formulaColumn + position);
                continue;
            }
            // Only formulas that compiled are pushed, so these vectors line up with sections_ only
            // when there was no fault. Run uses the set only in that case.
            channels->channels_.push_back(channel);
            channels->parsers_.push_back(std::move(parser));
            channels->reads_.push_back(std::move(reads));
            // The rounding scale: decimals 2 gives 100.
            channels->scales_.push_back(std::pow(10.0, channel.decimals));
        }
        channels_ = std::move(channels);
    }

    // Puts each channel after the derived channels it reads; a cycle is a fault.
    void Order() {
        const std::size_t count = sections_.size();
        enum class Mark { None, Visiting, Done };
        std::vector<Mark> marks(count, Mark::None);
        std::vector<std::size_t> path;
        // Depth-first search, appending a channel to order_ only after everything it reads.
        // Dependencies therefore always come first.
        auto visit = [&](auto& self, std::size_t i) -> void {
            marks[i] = Mark::Visiting;
            path.push_back(i);
            for (const std::size_t variable : channels_->reads_[i]) {
                // Plain channels come straight from the record and need no ordering.
                if (variable < kChannelCount) continue;
                const std::size_t next = variable - kChannelCount;
                if (marks[next] == Mark::Visiting) {
                    std::string cycle;
                    // The cycle is the part of the path from the repeated channel to the current
                    // one. If a reads b and b reads a, this gives "a -> b -> a"; a formula reading
                    // its own key gives "a -> a".
                    const auto from = std::ranges::find(path, next);
                    for (auto at = from; at != path.end(); ++at)
                        cycle += sections_[*at].channel.key + " -> ";
                    cycle += sections_[next].channel.key;
                    Error("a cycle: " + cycle, sections_[next].formulaLine);
                } else if (marks[next] == Mark::None) {
                    self(self, next);
                }
            }
            path.pop_back();
            marks[i] = Mark::Done;
            channels_->order_.push_back(i);
        };
        for (std::size_t i = 0; i < count; ++i) {
            if (marks[i] == Mark::None) visit(visit, i);
        }
    }

    std::vector<ChannelsFileError> errors_;
    std::optional<Section> section_;
    bool inSection_ = false;
    bool uncompilable_ = false;  // a formula or key refused: the formulas are not compiled
    int line_ = 0;
    std::vector<Section> sections_;
    std::unique_ptr<DerivedChannels> channels_;
};

DerivedChannels::~DerivedChannels() = default;

void DerivedChannels::Evaluate(TelemetryRecord& record) {
    // The first kChannelCount slots take the record's channel values; the derived slots keep the
    // values written by this record's earlier formulas.
    std::ranges::copy(record.ChannelValues, variables_.begin());
    // The undefined transponder state becomes NaN, so every formula reading it yields no value.
    if (variables_[kTransponderChannel] == kTransponderUndefined)
        variables_[kTransponderChannel] = kNoValue;
    record.DerivedValues.resize(channels_.size());
    for (const std::size_t i : order_) {
        double value = kNoValue;
        // A NaN input gives NaN without evaluating, whatever the formula would make of it.
        const bool readsNoValue = std::ranges::any_of(
            reads_[i], [this](std::size_t variable) { return std::isnan(variables_[variable]); });
        if (!readsNoValue) {
            try {
                value = parsers_[i]->Eval();
            } catch (const mu::Parser::exception_type&) {
                value = kNoValue;
            }
        }
        if (!std::isfinite(value)) {
            value = kNoValue;
        } else if (const double scaled = value * scales_[i]; std::fabs(scaled) < 0x1p52) {
            // Beyond 2^52 a double carries no fraction to round; + 0.0 turns -0 into 0.
            value = std::round(scaled) / scales_[i] + 0.0;
        }
        // Writing the slot lets formulas later in the order read this result.
        variables_[kChannelCount + i] = value;
        record.DerivedValues[i] = value;
    }
}

int FindDerivedChannel(const std::vector<DerivedChannel>& channels, std::string_view name) {
    // An exact key match takes precedence over another channel's name that matches only when case
    // is ignored.
    for (std::size_t i = 0; i < channels.size(); ++i) {
        if (channels[i].key == name) return static_cast<int>(i);
    }
    for (std::size_t i = 0; i < channels.size(); ++i) {
        if (EqualIgnoringAsciiCase(channels[i].name, name)) return static_cast<int>(i);
    }
    return -1;
}

ChannelsFileParse ParseChannelsFile(std::string_view text) {
    return ChannelsFileParser().Run(text);
}

std::vector<Failure> LoadChannelsFile(const std::string& path,
                                      std::unique_ptr<DerivedChannels>& channels) {
    const auto text = ReadWholeFile(path);
    // The message text comes from errno as left by the failed read.
    if (!text) return {{"", path, std::string("cannot read: ") + std::strerror(errno)}};
    ChannelsFileParse parse = ParseChannelsFile(*text);
    std::vector<Failure> faults;
    for (ChannelsFileError& error : parse.errors) {
        faults.push_back({"", path, std::move(error.reason), error.line, error.column});
    }
    // On any fault the caller's current set is left as it was.
    if (faults.empty()) channels = std::move(parse.channels);
    return faults;
}

std::vector<int> DerivedDecimals(const std::vector<DerivedChannel>& channels) {
    std::vector<int> decimals;
    for (const DerivedChannel& channel : channels) decimals.push_back(channel.decimals);
    return decimals;
}

void AppendDerivedValueText(std::string& out, double value, std::string_view decimalSeparator) {
    // NaN appends nothing, leaving an empty field.
    if (std::isnan(value)) return;
    const std::size_t start = out.size();
    // Room is made for the longest number text plus the separator. The string is then cut back to
    // where the writer stopped.
    out.resize(start + kDefaultNumberTextRoom + decimalSeparator.size());
    const char* end = WriteDefaultNumberText(out.data() + start, value, decimalSeparator);
    out.resize(static_cast<std::size_t>(end - out.data()));
}

}  // namespace kx
