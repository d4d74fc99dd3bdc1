// The player's walk through the menu pages: every button of every page
// pressed by the pointer and A, and B on every page, in each language the
// disc holds, judged by the screen each press reaches and the texts it shows
// (read letter by letter: the language's own text, never the English one
// where the language has its own, never a raw key).
//
// The pages' buttons and texts come from the menus' sources (data/menus/*.xml),
// not from a list here: a button is a clip whose release the movie's script
// handles, a text one the script localizes by key; whether a button is on
// show is read from the frame before its press (a hidden row's fill is
// missing). A press of a button on show answers with a call into the state
// machine ("bridge ID send"), with the call and argument its release sends
// where the script names them, and a button's blip; B answers as the page's
// Back where the page has one, and with nothing elsewhere.
//
// A road a language: the main menu, each of its pages and back, the workout
// list into a workout, its pause and its resume; a damaged save's note
// first. One road (French) walks every button of the options and the list;
// one (Spanish) plays the workout to its results and walks theirs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "tests/tour/TourRun.h"
#include "tests/tour/TourSupport.h"
#include "tests/tour/TourTexts.h"

namespace {

using tour::Played;

// ------------------------------------------------------------- the pages

struct Box {
    double x = 0, y = 0, w = 0, h = 0;
};

struct Label {
    std::string key;  // the texts' key the script localizes it by
    Box box;
    int size = 16;
};

struct Button {
    std::string clip;
    Box box;                 // its first rect on the stage
    unsigned fill = 0;       // that rect's colour, 0xRRGGBB
    std::string call, arg;   // what its release sends, where the script names it
};

struct Page {
    std::string movie;
    std::vector<Label> labels;
    std::vector<Button> buttons;
    bool hasBack = false;  // a clip "back": B answers as it does
    const Button* Find(const std::string& clip) const {
        for (const Button& b : buttons) {
            if (b.clip == clip) return &b;
        }
        return nullptr;
    }
};

// A page from its movie's source.
Page ReadPage(const std::string& movie) {
    Page page;
    page.movie = movie;
    const std::string xml = tooltest::Slurp(std::filesystem::path(HALC_SOURCE_DIR) / "data/menus" / (movie + ".xml"));
    const size_t scriptAt = xml.find("<script>");
    const std::string body = xml.substr(0, scriptAt), script = scriptAt == std::string::npos ? "" : xml.substr(scriptAt);
    struct Clip {
        Box box;
        unsigned fill = 0;
        std::map<std::string, Label> texts;
    };
    std::map<std::string, Clip> clips;
    const std::regex clipRe("<clip name=\"(\\w+)\" x=\"(-?[0-9.]+)\" y=\"(-?[0-9.]+)\">([\\s\\S]*?)</clip>");
    const std::regex rectRe("<rect (?:x=\"(-?[0-9]+)\" y=\"(-?[0-9]+)\" )?w=\"([0-9]+)\" h=\"([0-9]+)\" fill=\"#?([0-9A-Fa-f]{6})?");
    const std::regex textRe(
        "<text name=\"(\\w+)\" x=\"(-?[0-9]+)\" y=\"(-?[0-9]+)\" w=\"([0-9]+)\" h=\"([0-9]+)\" font=\"[^\"]*\" "
        "size=\"([0-9]+)\"");
    for (auto it = std::sregex_iterator(body.begin(), body.end(), clipRe); it != std::sregex_iterator(); ++it) {
        Clip c;
        const double x = std::stod((*it)[2]), y = std::stod((*it)[3]);
        const std::string inside = (*it)[4];
        std::smatch r;
        if (std::regex_search(inside, r, rectRe)) {
            c.box = {x + (r[1].matched ? std::stod(r[1]) : 0), y + (r[2].matched ? std::stod(r[2]) : 0),
                     std::stod(r[3]), std::stod(r[4])};
            if (r[5].matched) c.fill = unsigned(std::stoul(r[5], nullptr, 16));
        }
        for (auto t = std::sregex_iterator(inside.begin(), inside.end(), textRe); t != std::sregex_iterator(); ++t) {
            c.texts[(*t)[1]] = Label{"", {x + std::stod((*t)[2]), y + std::stod((*t)[3]), std::stod((*t)[4]),
                                          std::stod((*t)[5])},
                                     std::stoi((*t)[6])};
        }
        clips[(*it)[1]] = c;
    }
    page.hasBack = clips.count("back") != 0;
    const std::regex localizeRe("localize\\((\\w+)\\.(\\w+), \"(\\w+)\"\\)");
    for (auto it = std::sregex_iterator(script.begin(), script.end(), localizeRe); it != std::sregex_iterator(); ++it) {
        const auto clip = clips.find((*it)[1]);
        if (clip == clips.end() || clip->second.texts.count((*it)[2]) == 0) continue;
        Label label = clip->second.texts[(*it)[2]];
        label.key = (*it)[3];
        page.labels.push_back(label);
    }
    // Buttons: clips whose release is handled, by name or as an array's rows.
    auto addButton = [&](const std::string& name, const std::string& handler) {
        const auto clip = clips.find(name);
        if (clip == clips.end() || page.Find(name) != nullptr) return;
        Button b{name, clip->second.box, clip->second.fill, "", ""};
        std::smatch send;
        if (std::regex_search(handler, send, std::regex("fscommand2\\(\"send\", \"(\\w+)\", \"([^\"]*)\"\\)"))) {
            b.call = send[1];
            b.arg = send[2];
        } else if (std::regex_search(handler, send, std::regex("fscommand2\\(\"send\", \"(\\w+)\""))) {
            b.call = send[1];
        }
        page.buttons.push_back(b);
    };
    const std::regex releaseRe("(\\w+)\\.onRelease = function \\(\\) \\{([\\s\\S]*?)\\};");
    std::string rowsHandler;
    for (auto it = std::sregex_iterator(script.begin(), script.end(), releaseRe); it != std::sregex_iterator(); ++it) {
        if (clips.count((*it)[1]) != 0) {
            addButton((*it)[1], (*it)[2]);
        } else {
            rowsHandler = (*it)[2];
        }
    }
    const std::regex arrayRe("var (\\w+) = \\[(\\w+(?:, \\w+)*)\\];");
    for (auto it = std::sregex_iterator(script.begin(), script.end(), arrayRe); it != std::sregex_iterator(); ++it) {
        const std::string list = (*it)[2];
        std::vector<std::string> names;
        const std::regex word("\\w+");
        for (auto n = std::sregex_iterator(list.begin(), list.end(), word); n != std::sregex_iterator(); ++n) {
            names.push_back(n->str());
        }
        if (rowsHandler.empty() || !std::all_of(names.begin(), names.end(), [&](const std::string& n) { return clips.count(n) != 0; })) {
            continue;
        }
        for (const std::string& n : names) addButton(n, rowsHandler);
    }
    // A row's handler that only chooses: the call of its "choose".
    const std::regex chooseRe("(\\w+)\\.choose = function \\(\\) \\{ fscommand2\\(\"send\", \"(\\w+)\"(?:, \"([^\"]*)\")?");
    for (auto it = std::sregex_iterator(script.begin(), script.end(), chooseRe); it != std::sregex_iterator(); ++it) {
        for (Button& b : page.buttons) {
            if (!b.call.empty()) continue;
            if (b.clip == (*it)[1].str() || ((*it)[1] == "row" && b.clip.rfind("row", 0) == 0)) {
                b.call = (*it)[2];
                b.arg = (*it)[3];
            }
        }
    }
    return page;
}

const Page& ThePage(const std::string& movie) {
    static std::map<std::string, Page> pages;
    if (pages.count(movie) == 0) pages[movie] = ReadPage(movie);
    return pages[movie];
}

// A point of the stage on the remote's scale.
double AimX(double x) { return (x - 427.0) / 427.0; }
double AimY(double y) { return 0.75 * (y - 240.0) / 240.0; }

// ------------------------------------------------------------- the walk

// One thing the walk does at a frame, and what it expects of it.
struct Step {
    int frame = 0;
    std::string input;   // the remote's lines
    std::string what;    // for messages
    std::string page;    // the page the press is made on
    std::string button;  // its button pressed with A; empty for B
    std::string shows;   // the page on show afterwards ("" for none of the menus)
};

struct Walk {
    const char* name;
    int language;
    tour::Flash flash;
    std::vector<Step> steps;
    int frames = 0;
};

constexpr int kStep = 30;  // frames from a press to the next

std::string Lines(int frame, const std::string& buttons, double x, double y) {
    char line[96];
    std::snprintf(line, sizeof line, "%d 0 %s %.4f %.4f\n", frame, buttons.c_str(), x, y);
    return line;
}

// Builds a walk: start-up, then the steps `plan` names in order, each
// "page:button" (A on that button of that page), "page:B", "plus" (the
// pause opens over the workout) or "wait:N".
Walk MakeWalk(const char* name, int language, tour::Flash flash, const std::vector<std::string>& plan) {
    Walk w{name, language, flash, {}, 0};
    Step start;
    start.frame = 0;
    for (int f = 10; f <= 450; f += 10) start.input += std::to_string(f) + " 0 a\n" + std::to_string(f + 1) + " 0 none\n";
    start.shows = flash == tour::Flash::Cut ? "dialog" : "main";  // a cut save's note over the main menu
    start.what = "start-up";
    int frame = 480;
    std::string shownPage = "main";
    w.steps.push_back(start);
    for (const std::string& item : plan) {
        Step s;
        s.frame = frame;
        const size_t colon = item.find(':');
        const std::string head = item.substr(0, colon), tail = colon == std::string::npos ? "" : item.substr(colon + 1);
        if (head == "wait") {
            frame += std::stoi(tail);
            continue;
        }
        if (head == "plus") {
            s.input = Lines(frame - 10, "none", 1.2, 0) + Lines(frame, "plus", 1.2, 0) + Lines(frame + 6, "none", 1.2, 0);
            s.what = "Plus";
            s.page = "";
            s.shows = "pause";
        } else if (tail == "B") {
            s.input = Lines(frame - 10, "none", 1.2, 0) + Lines(frame, "b", 1.2, 0) + Lines(frame + 6, "none", 1.2, 0);
            s.what = "B on " + head;
            s.page = head;
            s.shows = ThePage(head).hasBack ? "main" : head;
        } else {
            const Button* b = ThePage(head).Find(tail);
            if (b == nullptr) {
                ADD_FAILURE() << head << ".xml has no button " << tail;
                continue;
            }
            const double x = AimX(b->box.x + b->box.w / 2), y = AimY(b->box.y + b->box.h / 2);
            // Held six frames, released there, then off the screen: the
            // pointer must not cover the texts the step reads.
            s.input = Lines(frame - 10, "none", x, y) + Lines(frame, "a", x, y) + Lines(frame + 6, "none", x, y) +
                      Lines(frame + 10, "none", 1.2, 0);
            s.what = "A on " + head + "'s " + tail;
            s.page = head;
            s.button = tail;
            // The page each call leads to.
            const std::string& call = b->call;
            if (call == "onMainMenuSelect") {
                s.shows = b->arg;
            } else if (call == "onBack" || call == "onResultsDone" || call == "onDialogClose") {
                s.shows = "main";
            } else if (call == "onWorkoutChosen" || call == "onResume") {
                s.shows = "";
            } else {
                s.shows = head;  // acts inside its page (a setting, a language, a rating)
            }
        }
        w.steps.push_back(s);
        frame += kStep + (s.shows.empty() ? 30 : 0);
    }
    w.frames = frame;
    return w;
}

// ------------------------------------------------------------ the checks

// The text in a stage box, read with the glyphs of `texts` alone (the
// language's text, the English one and the key: which of them is drawn; the
// small, smoothed glyphs of the menus read some letters as others of the
// whole page, an "s" as an "x").
std::string ReadAt(const tour::Picture& picture, const Box& box, int size, const std::string& texts) {
    static const tour::GlyphFont font = tour::MenuFontGlyphs(tour::DemoDisc() / "wii/UI/menus/ui_font.png");
    const double scale = size / 16.0;
    const tour::TextReader reader(tour::Subset(font, texts, false), scale * tour::kStageX, scale * tour::kStageY);
    return reader.Text(picture, tour::StageBox(box.x, box.y, box.w, box.h));
}

// Every text the page localizes reads as the language gives it.
void ExpectPageTexts(const Played& p, int frame, const std::string& movie, int language, const std::string& what) {
    const tour::Picture picture = p.At(frame);
    ASSERT_FALSE(picture.Empty()) << "no frame " << frame;
    for (const Label& label : ThePage(movie).labels) {
        const std::string want = tour::TextReader::Squeeze(tour::ReadableText(tour::DiscText(label.key, language)));
        const std::string english = tour::TextReader::Squeeze(tour::ReadableText(tour::DiscText(label.key, 1)));
        if (label.key == "Dialog_notYet") continue;  // the note's placeholder: ExpectNote reads the message
        ASSERT_FALSE(want.empty()) << "the texts have no line " << label.key;
        const std::string seen = ReadAt(picture, label.box, label.size, want + english + label.key);
        const size_t misread = tour::MisreadLetters(want, seen);
        EXPECT_LE(misread * 8, want.size()) << what << ": frame " << frame << " " << movie << " reads \"" << seen
                                            << "\", not \"" << want << "\" (" << label.key << ")";
        if (english != want) {
            EXPECT_LT(misread, tour::MisreadLetters(english, seen))
                << what << ": frame " << frame << " " << movie << " reads English \"" << seen << "\" (" << label.key << ")";
        }
        EXPECT_LT(misread, tour::MisreadLetters(label.key, seen))
            << what << ": frame " << frame << " reads the key " << label.key;
    }
}

// Whether a button is on show in a frame: its rect's fill at two points near
// its corners, off its label.
bool OnShow(const tour::Picture& picture, const Button& b) {
    if (b.fill == 0) return true;
    const int want[3] = {int(b.fill >> 16), int(b.fill >> 8 & 0xFF), int(b.fill & 0xFF)};
    int near = 0;
    for (const auto& [dx, dy] : {std::pair<double, double>{3, 3}, {b.box.w - 4, b.box.h - 4}}) {
        const tour::Box at = tour::StageBox(b.box.x + dx, b.box.y + dy, 1, 1);
        const size_t i = (size_t(at.y0) * picture.width + size_t(at.x0)) * 3;
        int off = 0;
        for (int c = 0; c < 3; ++c) off = std::max(off, std::abs(int(picture.rgb[i + size_t(c)]) - want[c]));
        near += off <= 40 ? 1 : 0;
    }
    return near > 0;
}

// The tenth of a second from `at`: the select (1.5 kHz) or back (1 kHz)
// blip 12 dB above the tenth before.
bool Blip(const Played& p, int at) {
    for (double hz : {1500.0, 1000.0}) {
        const double before = p.sound.ToneLevel(at - 7, at - 1, hz), after = p.sound.ToneLevel(at, at + 6, hz);
        if (after > std::max(before + 12.0, -50.0)) return true;
    }
    return false;
}

void Judge(const Walk& w, const Played& p) {
    for (size_t i = 0; i < w.steps.size(); ++i) {
        const Step& s = w.steps[i];
        const int next = i + 1 < w.steps.size() ? w.steps[i + 1].frame : w.frames;
        SCOPED_TRACE(s.what + " at frame " + std::to_string(s.frame));
        // The calls the step's press reached, to the next step.
        std::string calls;
        for (const tour::TraceLine& l : p.trace.lines) {
            if (l.frame >= s.frame && l.frame < next - 10 && l.text.find(" send ") != std::string::npos &&
                l.text.rfind("bridge", 0) == 0) {
                calls += l.text + "\n";
            }
        }
        if (!s.page.empty()) {
            const Page& page = ThePage(s.page);
            if (s.button.empty()) {
                if (page.hasBack) {
                    const Button* back = page.Find("back");
                    EXPECT_NE(std::string::npos, calls.find("send " + back->call + " \"" + back->arg + "\""))
                        << "B answered with:\n" << calls;
                } else {
                    EXPECT_EQ("", calls) << "B on a page with no way back";
                }
            } else {
                const Button& b = *page.Find(s.button);
                const tour::Picture before = p.At(s.frame - 2);
                ASSERT_FALSE(before.Empty());
                if (!OnShow(before, b)) {
                    EXPECT_EQ("", calls) << b.clip << " is hidden";
                    continue;
                }
                if (!b.call.empty()) {
                    const std::string want = "send " + b.call + (b.arg.empty() ? "" : " \"" + b.arg + "\"");
                    EXPECT_NE(std::string::npos, calls.find(want)) << "no " << want << "; the press answered with:\n" << calls;
                } else {
                    EXPECT_NE("", calls) << b.clip << " answered nothing";
                }
                const int at = p.trace.First("bridge", s.frame);
                if (at >= s.frame && at < next) {
                    EXPECT_TRUE(Blip(p, at)) << b.clip << " makes no sound at " << at;
                }
            }
        }
        // Judged before the next step's pointer moves (ten frames before its press).
        if (!s.shows.empty()) ExpectPageTexts(p, next - 12, s.shows, w.language, s.what);
        if (s.shows == "dialog") {
            // The cut save's note in the language: the box's text.
            const Label& box = ThePage("dialog").labels.front();
            const std::string want = tour::TextReader::Squeeze(tour::ReadableText(tour::DiscText("nand_07", w.language)));
            const std::string seen = ReadAt(p.At(next - 12), box.box, box.size, want);
            EXPECT_LE(tour::MisreadLetters(want, seen) * 8, want.size())
                << "the note reads \"" << seen << "\", not \"" << want << "\"";
        }
    }
}

// The walks: a short one in each language the disc holds, every button in
// French, the results in Spanish.
const std::vector<Walk>& Walks() {
    static const std::vector<Walk> walks = [] {
        const std::vector<std::string> pages = {"dialog:ok",  "main:workouts", "workouts:B",    "main:profile",
                                                "profile:B",  "main:options",  "options:B",     "main:workouts",
                                                "workouts:row0", "wait:30",    "plus",          "pause:resume"};
        std::vector<Walk> all;
        for (const auto& [name, language] : std::vector<std::pair<const char*, int>>{
                 {"English", 1}, {"German", 2}, {"French", 3}, {"Spanish", 4}, {"Italian", 5}}) {
            all.push_back(MakeWalk(name, language, tour::Flash::Cut, pages));
        }
        // Every button of the options, the list's and the profile's Back,
        // each main menu button by the pointer.
        std::vector<std::string> every = {"main:B",        "main:profile",  "profile:back", "main:workouts",
                                          "workouts:row1", "workouts:row2", "workouts:back", "main:options"};
        for (const Button& b : ThePage("options").buttons) {
            if (b.clip != "back") every.push_back("options:" + b.clip);
        }
        every.push_back("options:back");
        for (const char* item : {"main:workouts", "workouts:row0", "wait:30", "plus", "pause:B", "pause:resume"}) {
            every.push_back(item);
        }
        all.push_back(MakeWalk("FrenchEveryButton", 3, tour::Flash::Fresh, every));
        // The results after the workout's 26 s.
        std::vector<std::string> results = {"main:workouts", "workouts:row0", "wait:1530", "results:B"};
        for (const Button& b : ThePage("results").buttons) {
            if (b.clip != "done") results.push_back("results:" + b.clip);
        }
        results.push_back("results:done");
        all.push_back(MakeWalk("SpanishResults", 4, tour::Flash::Fresh, results));
        return all;
    }();
    return walks;
}

class PageWalk : public ::testing::TestWithParam<size_t> {
protected:
    void TearDown() override {
        std::error_code ignored;
        if (folder.empty()) return;
        if (const char* keep = std::getenv("HALC_TOUR_KEEP")) {
            const std::filesystem::path to = std::filesystem::path(keep) / (std::string("Walk") + Walks()[GetParam()].name);
            std::filesystem::remove_all(to, ignored);
            std::filesystem::create_directories(to.parent_path(), ignored);
            std::filesystem::rename(folder, to, ignored);
        }
        std::filesystem::remove_all(folder, ignored);
    }
    std::filesystem::path folder;
};

TEST_P(PageWalk, Walk) {
    const Walk& w = Walks()[GetParam()];
    std::string input;
    for (const Step& s : w.steps) input += s.input;
    const Played p = tour::Play(std::string("walk_") + w.name, input, w.frames, w.language, w.flash, {});
    folder = p.folder;
    ASSERT_FALSE(p.trace.lines.empty()) << "no trace; status " << p.status << "; stderr: " << p.err.substr(0, 600);
    EXPECT_EQ(0, p.status) << p.err.substr(0, 600);
    Judge(w, p);
}

INSTANTIATE_TEST_SUITE_P(Walks, PageWalk, ::testing::Range<size_t>(0, Walks().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) { return std::string(Walks()[info.param].name); });

// The walk's reading of the pages: every page has its buttons and texts.
TEST(PageWalkPages, EveryPageHasItsButtonsAndTexts) {
    const std::map<std::string, std::vector<std::string>> buttons = {
        {"main", {"workouts", "profile", "options"}},
        {"workouts", {"row0", "row1", "row2", "back"}},
        {"profile", {"back"}},
        {"pause", {"resume"}},
        {"dialog", {"ok"}},
        {"results", {"rate1", "rate2", "rate3", "rate4", "rate5", "done"}},
    };
    for (const auto& [movie, names] : buttons) {
        const Page& page = ThePage(movie);
        for (const std::string& n : names) EXPECT_NE(nullptr, page.Find(n)) << movie << " " << n;
        EXPECT_FALSE(page.labels.empty()) << movie;
    }
    EXPECT_EQ("onMainMenuSelect", ThePage("main").Find("options")->call);
    EXPECT_EQ("options", ThePage("main").Find("options")->arg);
    EXPECT_EQ("onWorkoutChosen", ThePage("workouts").Find("row0")->call);
    EXPECT_EQ("onBack", ThePage("workouts").Find("back")->call);
    EXPECT_EQ("onLanguageChosen", ThePage("options").Find("language3")->call);
    EXPECT_TRUE(ThePage("options").hasBack);
    EXPECT_FALSE(ThePage("main").hasBack);
}

}  // namespace
