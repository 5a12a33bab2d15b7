// A SatNOGS DB page is read as the JSON reader finds its parts, without making a value of the
// whole page. Here it is checked against reading the whole value and taking the frames from
// it: the same frames, the same next page, the same error, page by page.

#include "archive/satnogs_db_page.h"

#include <gtest/gtest.h>

#include <random>

#include "archive/http_client.h"
#include "util/json_reader.h"

namespace kx::test {
namespace {

struct PageRead {
    std::string error = {};
    std::string next = {};
    std::vector<SatnogsDbFrame> frames = {};

    bool operator==(const PageRead& other) const {
        const auto same = [](const SatnogsDbFrame& a, const SatnogsDbFrame& b) {
            return a.time == b.time && a.hex == b.hex && a.observer == b.observer;
        };
        return error == other.error && next == other.next &&
               std::equal(frames.begin(), frames.end(), other.frames.begin(), other.frames.end(),
                          same);
    }
};

std::ostream& operator<<(std::ostream& out, const PageRead& read) {
    out << "error \"" << read.error << "\", next \"" << read.next << "\", frames";
    for (const SatnogsDbFrame& f : read.frames)
        out << " [" << f.time << " " << f.hex << " " << f.observer << "]";
    return out;
}

// The page read from its whole value, as a reader without a handler of parts would.
PageRead ReadFromWholeValue(std::string_view body, std::string_view link) {
    PageRead read;
    JsonResult json = ReadJson(body);
    if (!json.value) return {"not JSON (" + json.error + ")"};
    JsonValue::Array* results = json.value->AsArray();
    if (!results) {
        JsonValue* list = json.value->Member("results");
        results = list ? list->AsArray() : nullptr;
        if (!results) return {"neither a list of frames nor an object with \"results\""};
        const JsonValue* next = json.value->Member("next");
        if (next && !next->IsNull() && !next->AsString())
            return {"\"next\" is neither a URL nor null"};
        if (next && next->AsString()) read.next = *next->AsString();
    } else {
        read.next = NextPageFromLink(link);
    }
    std::size_t index = 0;
    for (JsonValue& result : *results) {
        const std::string where = "result " + std::to_string(++index) + " of the page ";
        JsonValue* frame = result.Member("frame");
        const JsonValue* timestamp = result.Member("timestamp");
        JsonValue* observer = result.Member("observer");
        if (!frame || !frame->AsString() || !timestamp || !timestamp->AsString())
            return {where + "lacks \"frame\" or \"timestamp\"", read.next};
        if (observer && !observer->IsNull() && !observer->AsString())
            return {where + "has an \"observer\" that is no text", read.next};
        const std::string time = SatnogsDbTimeText(*timestamp->AsString());
        if (time.empty()) {
            return {
                where + "has a timestamp that is no UTC time: " + OneLine(*timestamp->AsString()),
                read.next};
        }
        if (frame->AsString()->find_first_of("\r\n") != std::string::npos)
            return {where + "has a frame holding a line break", read.next};
        read.frames.push_back({time, *frame->AsString(),
                               observer && observer->AsString() ? *observer->AsString() : ""});
    }
    return read;
}

PageRead ReadInParts(std::string_view body, std::string_view link) {
    PageRead read;
    // Frames of an earlier page stay before the page's own.
    read.frames.push_back({"2022-01-01 00:00:00", "00", "EARLIER"});
    read.error = ReadSatnogsDbPage(body, link, read.frames, read.next);
    EXPECT_EQ(read.frames.front().observer, "EARLIER") << body;
    // A page refused leaves the frames as they were.
    if (!read.error.empty()) {
        EXPECT_EQ(read.frames.size(), 1u) << body;
    }
    read.frames.erase(read.frames.begin());
    return read;
}

// A refused page's error alone: the next page is of no use then, and no frame of it is kept.
PageRead Refused(PageRead read) {
    if (!read.error.empty()) read = {read.error};
    return read;
}

const char* const kLink = "<https://db.example/api/telemetry/?cursor=7>; rel=\"next\"";

TEST(SatnogsDbPageParts, GiveWhatTheWholeValueGives) {
    const std::string t = "\"timestamp\":\"2022-11-09T07:53:16Z\"";
    const std::string pages[] = {
        // Both shapes, fields in any order, others of every kind around and inside them.
        "{\"next\":\"https://db.example/api/telemetry/?cursor=2\",\"previous\":null,"
        "\"results\":[{\"sat_id\":\"X\",\"norad_cat_id\":99999,\"frame\":\"AA\"," +
            t + ",\"observer\":\"N0CALL-JN58\",\"app_source\":\"network\",\"decoded\":\"\"}]}",
        "{\"results\":[{\"observer\":\"A\"," + t + ",\"frame\":\"0102\"},{\"frame\":\"03\"," + t +
            "}],\"next\":null}",
        "[{\"frame\":\"AA\"," + t + ",\"observer\":\"B\"},{\"frame\":\"BB\"," + t + "}]",
        "[]",
        "{\"results\":[]}",
        "{\"results\":[],\"next\":\"/api/telemetry/?cursor=3\"}",
        "{\"x\":{\"results\":[1],\"next\":2},\"results\":[{\"frame\":\"AA\"," + t +
            ",\"decoded\":{\"frame\":\"no\",\"timestamp\":1,\"observer\":[]}," +
            "\"more\":[{\"frame\":\"no\"}]}],\"y\":[[{\"frame\":1}]]}",
        "{\"results\":[{\"frame\":\"A\\u0041\\n\"," + t + "}]}",
        "{\"results\":[{\"frame\":\"AA\",\"timestamp\":\"2022-11-09T08:53:16.25+01:00\","
        "\"observer\":\"\\u00e9\"}]}",
        "{\"results\":[{\"frame\":\"AA\"," + t + ",\"observer\":null}]}",
        // Pages that are no page of frames.
        "{\"detail\":\"Invalid token.\"}",
        "\"results\"",
        "17",
        "{\"results\":{\"frame\":\"AA\"}}",
        "{\"results\":[],\"next\":3}",
        "{\"next\":[\"x\"],\"results\":[]}",
        "{\"next\":{},\"results\":[{\"frame\":\"AA\"}]}",
        "[{\"frame\":\"AA\"}]",
        "[{\"frame\":\"AA\"," + t + "},{\"timestamp\":\"2022-11-09T07:53:16Z\"}]",
        "[{\"frame\":17," + t + "}]",
        "[{\"frame\":null," + t + "}]",
        "[{\"frame\":\"AA\",\"timestamp\":{}}]",
        "[{\"frame\":\"AA\"," + t + "},3,{\"frame\":\"BB\"}]",
        "[[{\"frame\":\"AA\"," + t + "}]]",
        "[{\"frame\":\"AA\"," + t + ",\"observer\":5}]",
        "[{\"frame\":\"AA\"," + t + ",\"observer\":{\"name\":\"x\"}}]",
        "[{\"frame\":\"AA\",\"timestamp\":\"yesterday\\tnoon\"}]",
        "[{\"frame\":\"AA\\r\\nBB\"," + t + "}]",
        "[{\"frame\":\"AA\"," + t + "},{\"frame\":\"AA\\n\"," + t + "},{\"frame\":1}]",
        // A result refused before the text turns out to be no JSON: the JSON error is said.
        "[{\"frame\":1},{\"frame\":\"AA\"," + t + "}",
        "{\"results\":[{\"frame\":\"AA\"," + t + "}],\"next\":\"x\",\"next\":null}",
        "{\"results\":[{\"frame\":\"AA\"," + t + ",\"frame\":\"BB\"}]}",
        "[{\"frame\":\"AA\"," + t + "}] x",
    };
    for (const std::string& page : pages) {
        for (const char* link : {"", kLink}) {
            EXPECT_EQ(Refused(ReadInParts(page, link)), Refused(ReadFromWholeValue(page, link)))
                << page << " with the link " << link;
        }
    }
}

// Pages cut short and with a byte changed, from pages of every shape: the two readings agree.
TEST(SatnogsDbPageParts, AgreeOnDamagedPages) {
    const std::string t = "\"timestamp\":\"2022-11-09T07:53:16Z\"";
    const std::string whole[] = {
        "{\"next\":\"/api/telemetry/?cursor=2\",\"results\":[{\"frame\":\"A1\"," + t +
            ",\"observer\":\"N0CALL\",\"n\":[1,{\"a\":null}]},{\"frame\":\"B2\"," + t + "}]}",
        "[{\"observer\":null,\"frame\":\"C3\"," + t + "},{\"frame\":\"D4\"," + t +
            ",\"observer\":\"DL1ABC\"}]",
    };
    std::mt19937 random(7);
    const std::string replacements = "{}[]\",:0tn\\ x";
    for (const std::string& page : whole) {
        for (std::size_t cut = 0; cut <= page.size(); ++cut) {
            const std::string shorter = page.substr(0, cut);
            ASSERT_EQ(Refused(ReadInParts(shorter, kLink)),
                      Refused(ReadFromWholeValue(shorter, kLink)))
                << shorter;
        }
        for (int n = 0; n < 2000; ++n) {
            std::string changed = page;
            changed[random() % changed.size()] = replacements[random() % replacements.size()];
            ASSERT_EQ(Refused(ReadInParts(changed, kLink)),
                      Refused(ReadFromWholeValue(changed, kLink)))
                << changed;
        }
    }
}

}  // namespace
}  // namespace kx::test
