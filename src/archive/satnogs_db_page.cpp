#include "archive/satnogs_db_page.h"

#include "archive/http_client.h"
#include "util/json_reader.h"

namespace kx {

namespace {

// Reads a page's parts as the JSON reader finds them and keeps only what a frame needs: a
// page is read without making a value of each of its results' many fields.
class PageReader final : public JsonHandler {
public:
    explicit PageReader(std::vector<SatnogsDbFrame>& frames) : frames_(frames) {}

    // After the whole body was read as JSON: why the page is no page of frames, or empty.
    std::string Finish(std::string_view link, std::string& next) {
        next.clear();
        if (!resultsFound_) return "neither a list of frames nor an object with \"results\"";
        if (bareList_) {
            next = NextPageFromLink(link);
        } else {
            if (next_.kind == Kind::kOther) return "\"next\" is neither a URL nor null";
            if (next_.kind == Kind::kText) next = std::move(next_.text);
        }
        return resultError_;
    }

    void OnNull() override { Take(Kind::kNull, nullptr); }
    void OnBool(bool) override { Take(Kind::kOther, nullptr); }
    void OnNumber(std::string_view) override { Take(Kind::kOther, nullptr); }
    void OnString(std::string& text) override { Take(Kind::kText, &text); }
    void OnStartObject() override {
        Take(Kind::kObject, nullptr);
        ++depth_;
    }
    void OnStartArray() override {
        Take(Kind::kArray, nullptr);
        ++depth_;
    }
    void OnEndObject() override {
        --depth_;
        if (inResult_ && depth_ == resultsDepth_) {
            inResult_ = false;
            TakeResult();
        }
    }
    void OnEndArray() override {
        --depth_;
        if (inResults_ && depth_ + 1 == resultsDepth_) inResults_ = false;
    }
    void OnMemberName(std::string_view name) override {
        field_ = Field::kNone;
        if (pageObject_ && depth_ == 1) {
            if (name == "next") field_ = Field::kNext;
            if (name == "results") field_ = Field::kResults;
        } else if (inResult_ && depth_ == resultsDepth_ + 1) {
            if (name == "frame") field_ = Field::kFrame;
            if (name == "timestamp") field_ = Field::kTimestamp;
            if (name == "observer") field_ = Field::kObserver;
        }
    }

private:
    enum class Kind { kAbsent, kNull, kText, kOther, kObject, kArray };
    enum class Field { kNone, kNext, kResults, kFrame, kTimestamp, kObserver };

    // A value kept: what it is, and its text when it is a string. The texts' room is kept
    // from one result to the next.
    struct Kept {
        Kind kind = Kind::kAbsent;
        std::string text;

        void Set(Kind valueKind, std::string* valueText) {
            kind =
                valueKind == Kind::kObject || valueKind == Kind::kArray ? Kind::kOther : valueKind;
            if (valueText) text.swap(*valueText);
        }
    };

    // A value starts at the depth of the containers open around it.
    void Take(Kind kind, std::string* text) {
        if (depth_ == 0) {
            pageObject_ = kind == Kind::kObject;
            bareList_ = kind == Kind::kArray;
            if (bareList_) OpenResults();
        } else if (pageObject_ && depth_ == 1) {
            if (field_ == Field::kNext) next_.Set(kind, text);
            if (field_ == Field::kResults && kind == Kind::kArray) OpenResults();
        } else if (inResults_ && depth_ == resultsDepth_) {
            ++index_;
            if (kind == Kind::kObject) {
                inResult_ = true;
                frame_.kind = timestamp_.kind = observer_.kind = Kind::kAbsent;
            } else {
                Refuse("lacks \"frame\" or \"timestamp\"");
            }
        } else if (inResult_ && depth_ == resultsDepth_ + 1) {
            if (field_ == Field::kFrame) frame_.Set(kind, text);
            if (field_ == Field::kTimestamp) timestamp_.Set(kind, text);
            if (field_ == Field::kObserver) observer_.Set(kind, text);
        }
    }

    // The list of results opens: its items are at the depth inside it.
    void OpenResults() {
        resultsFound_ = inResults_ = true;
        resultsDepth_ = depth_ + 1;
    }

    // Keeps why the result read last cannot be taken, when it is the first such result.
    void Refuse(const std::string& why) {
        if (resultError_.empty())
            resultError_ = "result " + std::to_string(index_) + " of the page " + why;
    }

    // A whole result has been read.
    void TakeResult() {
        if (!resultError_.empty()) return;  // the page is refused already
        if (frame_.kind != Kind::kText || timestamp_.kind != Kind::kText)
            return Refuse("lacks \"frame\" or \"timestamp\"");
        if (observer_.kind == Kind::kOther) return Refuse("has an \"observer\" that is no text");
        std::string time = SatnogsDbTimeText(timestamp_.text);
        if (time.empty())
            return Refuse("has a timestamp that is no UTC time: " + OneLine(timestamp_.text));
        // A line break would end an export's line: such a frame could not be in one.
        const std::string& hex = frame_.text;
        if (hex.find('\n') != std::string::npos || hex.find('\r') != std::string::npos)
            return Refuse("has a frame holding a line break");
        frames_.push_back({std::move(time), std::move(frame_.text),
                           observer_.kind == Kind::kText ? observer_.text : std::string()});
    }

    std::vector<SatnogsDbFrame>& frames_;
    int depth_ = 0;  // objects and lists open
    bool pageObject_ = false;
    bool bareList_ = false;
    bool resultsFound_ = false;
    bool inResults_ = false;  // the list of results is open
    int resultsDepth_ = 0;    // the depth of its items
    bool inResult_ = false;   // a result (an object) is open
    std::size_t index_ = 0;   // of the result read last, from 1
    Field field_ = Field::kNone;
    Kept next_, frame_, timestamp_, observer_;
    std::string resultError_;
};

}  // namespace

std::string NextPageFromLink(std::string_view link) {
    // Links are "<URL>; param; param" separated by commas; a URL may hold commas itself.
    while (!link.empty()) {
        const auto open = link.find('<');
        const auto close = link.find('>', open);
        if (open == std::string_view::npos || close == std::string_view::npos) return {};
        const std::string_view url = link.substr(open + 1, close - open - 1);
        link.remove_prefix(close + 1);
        const auto nextLink = link.find('<');
        std::string params(link.substr(0, nextLink));
        link.remove_prefix(nextLink == std::string_view::npos ? link.size() : nextLink);
        std::erase(params, '"');
        // rel may list several relations: rel="next last".
        const auto rel = params.find("rel=");
        if (rel == std::string::npos) continue;
        std::string_view relations = std::string_view(params).substr(rel + 4);
        relations = relations.substr(0, relations.find_first_of(";,"));
        while (!relations.empty()) {
            const auto blank = relations.find(' ');
            if (relations.substr(0, blank) == "next") return std::string(url);
            relations.remove_prefix(blank == std::string_view::npos ? relations.size() : blank + 1);
        }
    }
    return {};
}

std::string ReadSatnogsDbPage(std::string_view body, std::string_view link,
                              std::vector<SatnogsDbFrame>& frames, std::string& next) {
    const std::size_t before = frames.size();
    PageReader reader(frames);
    std::string error = ReadJsonEvents(body, reader);
    error = error.empty() ? reader.Finish(link, next) : "not JSON (" + error + ")";
    if (!error.empty()) frames.resize(before);  // nothing of a page that cannot be read
    return error;
}

}  // namespace kx
