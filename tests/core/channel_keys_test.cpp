// The channels' keys (stored as database columns and fields, so never changed) and finding a
// channel by the name a user writes.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "decode/channel_lookup.h"

namespace kx {
namespace {

// The table's keys are compared in order with the archived list. Each key must also be unique, use
// only lower-case letters, digits and single underscores, start with a letter and not end with an
// underscore, so it can be used as an SQL name as it stands.
TEST(ChannelKeysTest, AreTheArchivedNamesAndPlainSqlNames) {
    // Archives made so far use these names: a change here needs an upgrade of stored layouts.
    const std::vector<std::string> archived = {"proc_time",
                                               "solar_x_volt",
                                               "solar_y_volt",
                                               "solar_x_curr",
                                               "solar_y_curr",
                                               "eps_boot_cause",
                                               "mppt_x_temp",
                                               "mppt_y_temp",
                                               "eps_board_temp",
                                               "battery_1_temp",
                                               "battery_2_temp",
                                               "battery_3_temp",
                                               "tot_solar_curr",
                                               "tot_system_curr",
                                               "battery_volt",
                                               "status_eps_out",
                                               "pa_temp",
                                               "trx_tx_count",
                                               "trx_rx_count",
                                               "last_rssi",
                                               "obc_boot_count",
                                               "radio_boot_count",
                                               "eps_boot_count",
                                               "pkts_from_pl",
                                               "pkts_to_pl",
                                               "sw_status",
                                               "heater_status",
                                               "obc_temp",
                                               "gyroscope_x",
                                               "gyroscope_y",
                                               "gyroscope_z",
                                               "magn_x",
                                               "magn_y",
                                               "magn_z",
                                               "solar_plus_x_temp",
                                               "solar_plus_y_temp",
                                               "solar_minus_x_temp",
                                               "solar_minus_y_temp",
                                               "coarse_sun_plus_x",
                                               "coarse_sun_plus_y",
                                               "coarse_sun_plus_z",
                                               "coarse_sun_minus_x",
                                               "gps_status",
                                               "gps_fix_time",
                                               "gps_latitude",
                                               "gps_longitude",
                                               "gps_altitude",
                                               "s_band_tx_count",
                                               "antenna_status",
                                               "acs_state_flag",
                                               "acs_param_flag",
                                               "transponder_status"};
    // keys keeps the table's order for the final comparison. seen finds duplicates, since insert
    // reports false in .second for a key already present.
    std::vector<std::string> keys;
    std::set<std::string> seen;
    for (const ChannelDef& channel : kChannelTable) {
        const std::string key = channel.key;
        keys.push_back(key);
        EXPECT_TRUE(seen.insert(key).second) << key;
        EXPECT_EQ(key.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_"), std::string::npos)
            << key;
        EXPECT_TRUE(key.front() >= 'a' && key.front() <= 'z') << key;
        EXPECT_NE(key.back(), '_') << key;
        // A doubled underscore is refused, so each underscore stands alone between two words.
        EXPECT_EQ(key.find("__"), std::string::npos) << key;
    }
    // Vector equality checks both count and order, so adding, dropping or moving a channel fails
    // here.
    EXPECT_EQ(keys, archived);
}

// ChannelByName matches a key only in its exact case, and a caption in any case. "OBC_BOOT_COUNT"
// finds nothing, while "obc boot cout" finds channel 20 through its caption. There is no trimming,
// so "Magn X " misses, and the empty name finds nothing.
TEST(ChannelKeysTest, FindsAChannelByKeyOrByCaptionInAnyCase) {
    const struct {
        const char* name;
        // The expected numbers are positions in the archived list above: obc_boot_count is 20,
        // magn_x 31 and transponder_status 51.
        int channel;  // -1: none
    } cases[] = {
        {"obc_boot_count", 20},
        {"OBC Boot Cout", 20},
        {"obc boot cout", 20},
        {"s_band_tx_count", 47},
        {"S-BAND TX COUNT", 47},
        {"Solar -X Temp", 36},
        {"solar_minus_x_temp", 36},
        {"magn_x", 31},
        {"Magn X", 31},
        {"Transponder Status", 51},
        {"OBC_BOOT_COUNT", -1},  // keys are written as they are
        {"obc_boot_cout", -1},   // the caption slip is not a key
        {"Magn X ", -1},
        {"", -1},
    };
    for (const auto& c : cases) {
        const ChannelDef* found = ChannelByName(c.name);
        // A null result is turned into -1, so that one comparison covers both the found and the
        // not-found rows.
        EXPECT_EQ(found ? found->index : -1, c.channel) << c.name;
    }
    // Each single lookup does not fall back to the other kind of name. A caption passed as a key,
    // or a key passed as a caption, returns null.
    EXPECT_EQ(ChannelByKey("Magn X"), nullptr);
    EXPECT_EQ(ChannelByCaption("magn_x"), nullptr);
    // The caption lookup ignores case and returns a pointer into kChannelTable itself. "GPS FIX
    // TIME" gives entry 43, which is gps_fix_time in the list.
    EXPECT_EQ(ChannelByCaption("GPS FIX TIME"), &kChannelTable[43]);
}

}  // namespace
}  // namespace kx
