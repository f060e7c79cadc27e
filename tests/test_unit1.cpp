// Tests of the game: the form definition, the deal, the hat motions and their tick counts,
// the turn's handlers, clicks that arrive in the middle of motions, the picture on screen
// at every tick, a soak of many turns under random mouse input, and closing the window
// during a shuffle.
#define DOCTEST_CONFIG_IMPLEMENT
#include "Unit1.h"
#include "classic/Application.h"
#include "classic/Random.h"
#include "classic/Sleep.h"
#include "classic/Testing.h"

#include <doctest/doctest.h>

#include <array>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <vector>

using classic::TImage;
// What the tests ask of the window system: input, grabs, the embedded pictures.
namespace sys = classic::testing;

namespace {

// A client point, x to the right and y downward.
struct Point {
    int x = 0;
    int y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

std::ostream& operator<<(std::ostream& out, const Point& point) {
    return out << '(' << point.x << ", " << point.y << ')';
}

// A control's rectangle in client pixels.
struct Rect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const Rect&, const Rect&) = default;
};

std::ostream& operator<<(std::ostream& out, const Rect& rect) {
    return out << '(' << rect.left << ", " << rect.top << ") " << rect.width << 'x' << rect.height;
}

// Where the three hats are, slot 1 to 3.
using HatPlaces = std::array<Point, 3>;

std::ostream& operator<<(std::ostream& out, const HatPlaces& places) {
    return out << '{' << places[0] << ", " << places[1] << ", " << places[2] << '}';
}

} // namespace

// Readable failures for the flags and the draws.
template <> struct doctest::StringMaker<std::array<bool, 3>> {
    static String convert(const std::array<bool, 3>& flags) {
        std::string text = "{";
        for (std::size_t i = 0; i < flags.size(); ++i) {
            text += std::string(i == 0 ? "" : ", ") + (flags[i] ? "true" : "false");
        }
        return (text + "}").c_str();
    }
};

template <> struct doctest::StringMaker<std::vector<int>> {
    static String convert(const std::vector<int>& values) {
        std::string text = "{";
        for (std::size_t i = 0; i < values.size(); ++i) {
            text += (i == 0 ? "" : ", ") + std::to_string(values[i]);
        }
        return (text + "}").c_str();
    }
};

namespace {

// A random source that hands out scripted values and records what was asked of it.
struct ScriptedRandom : classic::RandomSource {
    std::deque<int> values;
    std::vector<int> bounds;
    std::vector<std::uint32_t> seeds;
    void Seed(std::uint32_t seed) override { seeds.push_back(seed); }
    int Below(int n) override {
        bounds.push_back(n);
        const int value = values.empty() ? 0 : values.front();
        if (!values.empty()) {
            values.pop_front();
        }
        return value < n ? value : n - 1;
    }
};

// A dealt game with scripted draws; its sleep counts ticks instead of waiting and can run a
// probe at any tick, in the middle of a motion.
struct Game {
    ScriptedRandom random;
    classic::ScopedRandomSource useRandom{random};
    long ticks = 0;
    std::function<void(long tick)> onTick;
    classic::ScopedSleep useSleep{[this](unsigned) {
        ++ticks;
        if (onTick) {
            onTick(ticks);
        }
    }};
    std::unique_ptr<TForm1> form;

    explicit Game(std::initializer_list<int> draws) : form(std::make_unique<TForm1>()) {
        random.values = draws;
        Form1 = form.get();
        form->Show();
    }
    ~Game() { Form1 = nullptr; }
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    sys::Pixels Grab() const { return sys::Grab(*form); }
    std::array<TImage*, 3> Hats() const {
        return {&form->ImageShapka1, &form->ImageShapka2, &form->ImageShapka3};
    }
    std::array<TImage*, 3> Coins() const {
        return {&form->ImageMoneta1, &form->ImageMoneta2, &form->ImageMoneta3};
    }
    HatPlaces HatPositions() const {
        HatPlaces positions;
        for (std::size_t i = 0; i < 3; ++i) {
            positions[i] = {Hats()[i]->Left(), Hats()[i]->Top()};
        }
        return positions;
    }
    // The middle of hat `slot` (1 to 3), where a player clicks it.
    Point HatCentre(int slot) const {
        const TImage& hat = *Hats()[static_cast<std::size_t>(slot - 1)];
        return {hat.Left() + hat.Width() / 2, hat.Top() + hat.Height() / 2};
    }
    void Click(Point at, sys::Button button = sys::Button::left) const {
        sys::Click(*form, at.x, at.y, button);
    }
    void DoubleClick(Point at) const { sys::DoubleClick(*form, at.x, at.y); }
    // Runs `motion` and returns the ticks it took.
    long Count(const std::function<void()>& motion) {
        const long before = ticks;
        motion();
        return ticks - before;
    }
};

// Where the Start button is clicked.
constexpr Point startButton{300, 320};

std::array<bool, 3> Flags() {
    return {HasMoneta1, HasMoneta2, HasMoneta3};
}

std::array<bool, 3> OnlySlot(int slot) {
    return {slot == 1, slot == 2, slot == 3};
}

HatPlaces Positions(int top1, int top2, int top3) {
    return {Point{31, top1}, Point{233, top2}, Point{433, top3}};
}

const HatPlaces homes = Positions(47, 11, 51);
const HatPlaces lowered = Positions(157, 121, 161);
const HatPlaces lifted = Positions(37, 1, 41);

using Motion = void (*)();
const std::array<Motion, 3> swaps{SwapShapka12, SwapShapka23, SwapShapka13};
const std::array<std::array<int, 2>, 3> swapSlots{{{1, 2}, {2, 3}, {1, 3}}};
const std::array<Motion, 3> lifts{LiftShapka1, LiftShapka2, LiftShapka3};
const std::array<void (TForm1::*)(), 3> hatClicks{
    &TForm1::ImageShapka1Click, &TForm1::ImageShapka2Click, &TForm1::ImageShapka3Click};

// The centre pixel of the coin's picture, which its 80 x 80 control shows at (40, 40).
std::uint32_t CoinCentre() {
    return sys::Picture("coin.png").At(40, 40);
}

// Whether a pixel is magenta or a tint of it: red and blue both well above green.
bool Pinkish(std::uint32_t pixel) {
    const int red = int(pixel >> 16 & 0xFF);
    const int green = int(pixel >> 8 & 0xFF);
    const int blue = int(pixel & 0xFF);
    return red > green + 40 && blue > green + 40;
}

int CountPinkish(const sys::Pixels& pixels) {
    int count = 0;
    for (const std::uint32_t pixel : pixels.argb) {
        count += Pinkish(pixel) ? 1 : 0;
    }
    return count;
}

// How many pixels differ between two pictures of the same size, alpha included.
long CountDiffering(const sys::Pixels& a, const sys::Pixels& b) {
    long count = 0;
    for (std::size_t i = 0; i < a.argb.size() && i < b.argb.size(); ++i) {
        count += a.argb[i] != b.argb[i] ? 1 : 0;
    }
    return count;
}

// The slot holding the coin after the given pairs (0: slots 1-2, 1: 2-3, 2: 1-3) are swapped.
int Replay(int slot, const std::vector<int>& pairs) {
    for (const int pair : pairs) {
        const auto [a, b] = swapSlots[static_cast<std::size_t>(pair)];
        slot = slot == a ? b : slot == b ? a : slot;
    }
    return slot;
}

// The default random source started from a given seed, which no clock seed replaces,
// recording every draw.
struct PinnedRandom : classic::RandomSource {
    classic::MersenneSource source;
    std::vector<int> draws;
    explicit PinnedRandom(std::uint32_t seed) { source.Seed(seed); }
    void Seed(std::uint32_t) override {}
    int Below(int n) override {
        draws.push_back(source.Below(n));
        return draws.back();
    }
};

// Where in a turn a tick falls, from the tick's number within its handler.
enum class Phase { lowering, swap, shufflePause, lift, liftPause };
constexpr std::array<const char*, 5> phaseNames{"lowering", "swaps", "pauses after swaps", "lifts",
                                                "pauses between lifts"};

Phase StartPhase(long tick) {
    if (tick <= 121) {
        return Phase::lowering;
    }
    return (tick - 122) % 111 < 60 ? Phase::swap : Phase::shufflePause;
}

Phase RevealPhase(long tick) {
    const long inLiftAndPause = (tick - 1) % 433; // a lift of 132 ticks, then a pause of 301
    return inLiftAndPause < 132 ? Phase::lift : Phase::liftPause;
}

// The soak's seed: IGRA_SOAK_SEED when set to a number (to replay a run), otherwise the clock.
std::uint32_t SoakSeed() {
    if (const char* given = std::getenv("IGRA_SOAK_SEED")) {
        const char* end = given + std::strlen(given);
        std::uint32_t seed = 0;
        const auto [stop, error] = std::from_chars(given, end, seed);
        if (error == std::errc() && stop == end && stop != given) {
            return seed;
        }
    }
    return static_cast<std::uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count());
}

} // namespace

TEST_CASE("the form definition") {
    const TForm1 form;
    CHECK(form.Caption() == "Игра Зорбина");
    CHECK(form.ClientWidth() == 656);
    CHECK(form.ClientHeight() == 347);
    CHECK(form.Color() == classic::clWhite);
    struct Row {
        const TImage* control;
        const char* name;
        Rect rect;
        bool transparent;
    };
    const std::array<Row, 7> rows{{
        {&form.ImageMoneta1, "ImageMoneta1", {78, 166, 80, 80}, false},
        {&form.ImageMoneta2, "ImageMoneta2", {280, 130, 80, 80}, false},
        {&form.ImageMoneta3, "ImageMoneta3", {480, 170, 80, 80}, false},
        {&form.ImageShapka1, "ImageShapka1", {24, 34, 174, 94}, true},
        {&form.ImageShapka2, "ImageShapka2", {224, 24, 174, 94}, true},
        {&form.ImageShapka3, "ImageShapka3", {440, 30, 174, 94}, true},
        {&form.ImageStart, "ImageStart", {260, 308, 128, 29}, false},
    }};
    REQUIRE(form.Controls().size() == rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        INFO(rows[i].name);
        const TImage* control = rows[i].control;
        CHECK(form.Controls()[i] == control); // creation order is drawing order
        CHECK(Rect{control->Left(), control->Top(), control->Width(), control->Height()} ==
              rows[i].rect);
        CHECK(control->Transparent() == rows[i].transparent);
        CHECK(control->Visible());
        CHECK(bool(control->OnClick) == (i >= 3));
    }
}

TEST_CASE("the deal puts the coin in the drawn slot") {
    for (const int draw : {0, 1, 2}) {
        SUBCASE(("slot " + std::to_string(draw + 1)).c_str()) {
            // State left over from an earlier game must not survive the deal.
            HasMoneta1 = HasMoneta2 = HasMoneta3 = CanGuess = true;
            const Game game{draw};
            const int slot = draw + 1;
            CHECK(game.random.seeds.size() == 1);
            CHECK(game.random.bounds == std::vector<int>{3});
            CHECK(Flags() == OnlySlot(slot));
            CHECK(!CanGuess);
            for (std::size_t i = 0; i < 3; ++i) {
                CAPTURE(i);
                CHECK(game.Coins()[i]->Visible() == (int(i) + 1 == slot));
                CHECK(game.Hats()[i]->Visible());
            }
            CHECK(game.HatPositions() == homes);
            CHECK(game.form->ImageStart.Visible());
            CHECK(game.ticks == 0);
            // At home each hat's lower edge is 25 pixels above its coin: nothing overlaps.
            for (std::size_t i = 0; i < 3; ++i) {
                CAPTURE(i);
                CHECK(game.Hats()[i]->Top() + game.Hats()[i]->Height() + 25 ==
                      game.Coins()[i]->Top());
            }
            // The first picture shows the dealt coin uncovered.
            const sys::Pixels shot = game.Grab();
            const TImage& coin = *game.Coins()[std::size_t(draw)];
            CHECK(shot.At(coin.Left() + 40, coin.Top() + 40) == CoinCentre());
        }
    }
}

TEST_CASE("hat clicks before the first Start do nothing") {
    const Game game{1};
    for (int slot = 1; slot <= 3; ++slot) {
        game.Click(game.HatCentre(slot));
    }
    CHECK(game.ticks == 0);
    CHECK(game.HatPositions() == homes);
    CHECK(game.form->ImageStart.Visible());
}

TEST_CASE("motions take their ticks and end in place") {
    // What a motion starts from: the deal, the hats lowered, or every hat lifted after that.
    enum class Before { dealt, lowered, lifted };
    struct Row {
        const char* name;
        Before before;
        Motion motion;
        long ticks;
        HatPlaces end;
    };
    const std::array<Row, 8> rows{{
        {"lower", Before::dealt, LowerShapki, 121, lowered},
        {"lift 1", Before::lowered, LiftShapka1, 132, Positions(37, 121, 161)},
        {"lift 2", Before::lowered, LiftShapka2, 132, Positions(157, 1, 161)},
        {"lift 3", Before::lowered, LiftShapka3, 132, Positions(157, 121, 41)},
        {"swap 1-2", Before::lowered, SwapShapka12, 60, lowered},
        {"swap 2-3", Before::lowered, SwapShapka23, 60, lowered},
        {"swap 1-3", Before::lowered, SwapShapka13, 60, lowered},
        {"lower after a reveal", Before::lifted, LowerShapki, 121, lowered},
    }};
    for (const Row& row : rows) {
        SUBCASE(row.name) {
            Game game{0};
            if (row.before != Before::dealt) {
                LowerShapki();
            }
            if (row.before == Before::lifted) {
                for (const Motion lift : lifts) {
                    lift();
                }
                REQUIRE(game.HatPositions() == lifted);
            }
            CHECK(game.Count(row.motion) == row.ticks);
            CHECK(game.HatPositions() == row.end);
            if (row.motion == LowerShapki) {
                for (const TImage* coin : game.Coins()) {
                    CHECK(!coin->Visible());
                }
            }
        }
    }
}

TEST_CASE("a pause takes one tick more than asked") {
    struct Row {
        unsigned asked;
        long ticks;
    };
    for (const Row row : {Row{0, 1}, Row{5, 6}, Row{300, 301}}) {
        SUBCASE(("Pause(" + std::to_string(row.asked) + ")").c_str()) {
            Game game{0};
            CHECK(game.Count([&row] { Pause(row.asked); }) == row.ticks);
        }
    }
}

TEST_CASE("swaps cross in ten straight steps") {
    struct Row {
        const char* name;
        int pair;
        Point leftHatHalfway;
        Point rightHatHalfway;
    };
    // Halfway through: the left hat has moved 5 d right, the right hat 5 d left, and one
    // has climbed 50 pixels while the other sank 50.
    const std::array<Row, 3> rows{{
        {"1-2", 0, {31 + 100, 157 + 50}, {233 - 100, 121 - 50}},
        {"2-3", 1, {233 + 100, 121 - 50}, {433 - 100, 161 + 50}},
        {"1-3", 2, {31 + 200, 157 - 50}, {433 - 200, 161 + 50}},
    }};
    for (const Row& row : rows) {
        SUBCASE(row.name) {
            Game game{0};
            LowerShapki();
            const auto [a, b] = swapSlots[static_cast<std::size_t>(row.pair)];
            std::vector<HatPlaces> path;
            game.onTick = [&](long) { path.push_back(game.HatPositions()); };
            swaps[static_cast<std::size_t>(row.pair)]();
            REQUIRE(path.size() == 60);
            // Five steps of six ticks each make the first half.
            CHECK(path[24][std::size_t(a - 1)] == row.leftHatHalfway);
            CHECK(path[24][std::size_t(b - 1)] == row.rightHatHalfway);
            // The third hat never moves; within each step's pause nothing moves.
            const auto third = std::size_t(6 - a - b - 1);
            for (std::size_t tick = 0; tick < path.size(); ++tick) {
                CAPTURE(tick);
                CHECK(path[tick][third] == lowered[third]);
                if (tick % 6 != 0) {
                    CHECK(path[tick] == path[tick - 1]);
                }
            }
            // The last step leaves both hats where they started, less the final jump.
            const Point lastLeft = path.back()[std::size_t(a - 1)];
            CHECK(lastLeft.y == lowered[std::size_t(a - 1)].y);
            CHECK(game.HatPositions() == lowered);
        }
    }
}

TEST_CASE("swaps carry the coin") {
    for (int pair = 0; pair < 3; ++pair) {
        for (int slot = 1; slot <= 3; ++slot) {
            const auto [a, b] = swapSlots[std::size_t(pair)];
            SUBCASE(("pair " + std::to_string(a) + "-" + std::to_string(b) + ", coin in " +
                     std::to_string(slot))
                        .c_str()) {
                const Game game{slot - 1};
                LowerShapki();
                swaps[static_cast<std::size_t>(pair)]();
                CHECK(Flags() == OnlySlot(Replay(slot, {pair})));
            }
        }
    }
}

TEST_CASE("a Start click shuffles, then waits for a guess") {
    struct Row {
        const char* name;
        int dealt;
        int countDraw;
        std::vector<int> pairs;
    };
    const std::array<Row, 3> rows{{
        {"fewest swaps", 0, 0, {0, 1, 2, 2, 1, 0, 0, 0, 1, 1, 2, 0, 1, 2, 1}},
        {"most swaps", 2, 14, {2, 2, 0, 1, 0, 2, 1, 1, 0, 2, 2, 1, 0, 0, 1,
                               2, 0, 1, 2, 0, 0, 2, 1, 1, 2, 0, 1, 0, 2}},
        {"twenty", 1, 5, {1, 1, 1, 0, 2, 0, 1, 2, 2, 0, 1, 0, 0, 2, 1, 2, 0, 1, 1, 2}},
    }};
    for (const Row& row : rows) {
        SUBCASE(row.name) {
            Game game{row.dealt};
            game.random.values.push_back(row.countDraw);
            game.random.values.insert(game.random.values.end(), row.pairs.begin(), row.pairs.end());
            const int swapCount = row.countDraw + 15;
            REQUIRE(int(row.pairs.size()) == swapCount);
            bool startHiddenAtFirstTick = false;
            game.onTick = [&](long tick) {
                if (tick == 1) {
                    startHiddenAtFirstTick = !game.form->ImageStart.Visible();
                }
            };

            game.Click(startButton);
            CHECK(startHiddenAtFirstTick);
            CHECK(game.ticks == 121 + 111L * swapCount);
            std::vector<int> expectedBounds{3, 15};
            expectedBounds.insert(expectedBounds.end(), std::size_t(swapCount), 3);
            CHECK(game.random.bounds == expectedBounds);
            const int coin = Replay(row.dealt + 1, row.pairs);
            CHECK(Flags() == OnlySlot(coin));
            CHECK(CanGuess);
            CHECK(!game.form->ImageStart.Visible());
            CHECK(game.HatPositions() == lowered);
            for (std::size_t i = 0; i < 3; ++i) {
                CAPTURE(i);
                CHECK(game.Coins()[i]->Visible() == (int(i) + 1 == coin));
            }
            // The shown coin lies wholly under its hat: the window looks as if no coin were
            // shown.
            const sys::Pixels shot = game.Grab();
            game.Coins()[std::size_t(coin - 1)]->SetVisible(false);
            const sys::Pixels withoutCoin = game.Grab();
            REQUIRE(shot.width == withoutCoin.width);
            REQUIRE(shot.height == withoutCoin.height);
            CHECK(CountDiffering(shot, withoutCoin) == 0);
        }
    }
}

TEST_CASE("the reveal lifts the hats in the clicked hat's order") {
    struct Row {
        int clicked;
        std::vector<int> order;
    };
    const std::array<Row, 3> rows{{{1, {1, 2, 3}}, {2, {2, 1, 3}}, {3, {3, 2, 1}}}};
    for (const Row& row : rows) {
        SUBCASE(("hat " + std::to_string(row.clicked)).c_str()) {
            Game game{1};
            LowerShapki();
            CanGuess = true;
            game.form->ImageMoneta2.SetVisible(true);
            std::vector<int> moved;
            auto previous = game.HatPositions();
            game.onTick = [&](long) {
                const auto now = game.HatPositions();
                for (std::size_t i = 0; i < 3; ++i) {
                    if (now[i] != previous[i] && (moved.empty() || moved.back() != int(i) + 1)) {
                        moved.push_back(int(i) + 1);
                    }
                }
                previous = now;
            };
            CHECK(game.Count([&] { game.Click(game.HatCentre(row.clicked)); }) == 998);
            CHECK(moved == row.order);
            CHECK(game.HatPositions() == lifted);
            CHECK(!CanGuess);
            CHECK(game.form->ImageStart.Visible());
            CHECK(Flags() == OnlySlot(2));
            // The coin is in view on the white ground, the other places are empty.
            const sys::Pixels shot = game.Grab();
            for (std::size_t i = 0; i < 3; ++i) {
                CAPTURE(i);
                const TImage& place = *game.Coins()[i];
                CHECK(shot.At(place.Left() + 40, place.Top() + 40) ==
                      (i == 1 ? CoinCentre() : 0xFFFFFFu));
            }
        }
    }
}

TEST_CASE("clicks during motions change nothing") {
    Game game{0, 0, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2};
    const auto clickEverything = [&](long tick) {
        if (tick % 97 == 0) {
            for (int slot = 1; slot <= 3; ++slot) {
                game.Click(game.HatCentre(slot));
            }
            game.Click(startButton); // where the hidden Start button is
            game.DoubleClick(game.HatCentre(2));
        }
    };
    game.onTick = clickEverything;
    game.Click(startButton);
    CHECK(game.ticks == 121 + 111L * 15);
    REQUIRE(CanGuess);
    // A double-click on a hat is one guess; clicks during the reveal are not another.
    game.ticks = 0;
    game.DoubleClick(game.HatCentre(3));
    CHECK(game.ticks == 998);
    CHECK(game.form->ImageStart.Visible());
    // A guess after the reveal, before the next Start, is ignored too.
    game.onTick = nullptr;
    game.Click(game.HatCentre(1));
    CHECK(game.ticks == 998);
}

TEST_CASE("a press on a hat released elsewhere is no guess") {
    Game game{0};
    LowerShapki();
    CanGuess = true;
    const Point hat = game.HatCentre(1);
    sys::Press(*game.form, hat.x, hat.y);
    sys::Release(*game.form, 640, 20);
    CHECK(CanGuess);
    CHECK(game.ticks == 121);
}

TEST_CASE("no pink pixel and no covered coin in view at any tick") {
    // Motions 0-2 swap a pair, 3-5 reveal by clicking hat 1-3.
    for (int motion = 0; motion < 6; ++motion) {
        const auto [a, b] = swapSlots[std::size_t(motion % 3)];
        const std::string name = motion < 3 ? "swap " + std::to_string(a) + "-" + std::to_string(b)
                                            : "reveal from hat " + std::to_string(motion - 2);
        SUBCASE(name.c_str()) {
            Game game{2};
            LowerShapki();
            game.form->ImageMoneta3.SetVisible(true); // under its lowered hat, as in a guess
            CanGuess = true;
            const std::uint32_t coinCentre = CoinCentre();
            int checked = 0;
            // Kept from tick to tick: each new grab then reuses the memory the last one held
            // instead of faulting in fresh pages, many times faster for a thousand grabs.
            sys::Pixels shot;
            game.onTick = [&](long tick) {
                CAPTURE(tick);
                shot = game.Grab();
                CHECK(CountPinkish(shot) == 0);
                const TImage& hat = game.form->ImageShapka3;
                const TImage& place = game.form->ImageMoneta3;
                const bool covered = hat.Top() + hat.Height() >= place.Top() + place.Height();
                if (covered && hat.Left() == 433) {
                    CHECK(shot.At(place.Left() + 40, place.Top() + 40) != coinCentre);
                }
                ++checked;
            };
            if (motion < 3) {
                swaps[std::size_t(motion)]();
            } else {
                (game.form.get()->*hatClicks[std::size_t(motion - 3)])();
            }
            CHECK(checked == (motion < 3 ? 60 : 998));
        }
    }
}

// 200 whole turns with random mouse input delivered through the window at random ticks
// of every motion and pause, each turn ended by a guess on a random hat; after each turn
// the board must be exactly as a turn without that input leaves it.
TEST_CASE("a soak of turns under random input") {
    const std::uint32_t seed = SoakSeed();
    MESSAGE("soak seed ", seed, " (set IGRA_SOAK_SEED=", seed, " to replay)");
    std::mt19937 rng(seed);
    const auto below = [&rng](int n) { return std::uniform_int_distribution(0, n - 1)(rng); };
    Game game{below(3)};
    PinnedRandom pinned(seed);
    const classic::ScopedRandomSource usePinned(pinned);
    int coin = Flags()[0] ? 1 : Flags()[1] ? 2 : 3;

    // A random point: half of them inside a random hat's rectangle, wherever it is now.
    const auto somewhere = [&]() -> Point {
        if (below(2) == 0) {
            const TImage& hat = *game.Hats()[std::size_t(below(3))];
            return {hat.Left() + below(hat.Width()), hat.Top() + below(hat.Height())};
        }
        return {below(game.form->ClientWidth()), below(game.form->ClientHeight())};
    };
    TForm1& form = *game.form;
    bool leftDown = false;
    const auto deliverInput = [&] {
        switch (below(6)) {
        case 0:
            game.Click(somewhere());
            break;
        case 1: // a press on its own; the button stays down until some later release
            if (!leftDown) {
                const Point at = somewhere();
                sys::Press(form, at.x, at.y);
                leftDown = true;
            }
            break;
        case 2: // a release, maybe far from the press
            if (leftDown) {
                const Point at = somewhere();
                sys::Release(form, at.x, at.y);
                leftDown = false;
            }
            break;
        case 3:
            game.DoubleClick(somewhere());
            break;
        case 4:
            game.Click(somewhere(), sys::Button::right);
            break;
        default:
            game.Click(somewhere(), sys::Button::middle);
            break;
        }
    };

    std::array<long, 5> inputs{};
    long turnTick = 0;
    Phase (*phaseOf)(long) = StartPhase;
    game.onTick = [&](long) {
        ++turnTick;
        if (below(100) == 0) {
            ++inputs[std::size_t(phaseOf(turnTick))];
            deliverInput();
        }
    };

    const int turns = 200;
    const auto started = std::chrono::steady_clock::now();
    for (int turn = 1; turn <= turns; ++turn) {
        INFO("turn ", turn, " of seed ", seed);
        pinned.draws.clear();
        turnTick = 0;
        phaseOf = StartPhase;
        game.Click({324, 322}); // the Start button
        REQUIRE(pinned.draws.size() >= 16);
        const int swapCount = pinned.draws[0] + 15;
        REQUIRE(pinned.draws.size() == std::size_t(swapCount + 1));
        REQUIRE(turnTick == 121 + 111L * swapCount);
        coin = Replay(coin, {pinned.draws.begin() + 1, pinned.draws.end()});
        REQUIRE(Flags() == OnlySlot(coin));
        REQUIRE(game.HatPositions() == lowered);
        REQUIRE(CanGuess);
        REQUIRE(!game.form->ImageStart.Visible());
        for (std::size_t i = 0; i < 3; ++i) {
            CAPTURE(i);
            REQUIRE(game.Coins()[i]->Visible() == (int(i) + 1 == coin));
        }

        if (leftDown) { // let go on the ground, away from every control
            sys::Release(form, 645, 5);
            leftDown = false;
        }
        turnTick = 0;
        phaseOf = RevealPhase;
        game.Click(game.HatCentre(below(3) + 1)); // the guess
        REQUIRE(turnTick == 998);
        REQUIRE(game.HatPositions() == lifted);
        REQUIRE(Flags() == OnlySlot(coin));
        REQUIRE(!CanGuess);
        REQUIRE(game.form->ImageStart.Visible());
        for (std::size_t i = 0; i < 3; ++i) {
            CAPTURE(i);
            REQUIRE(game.Coins()[i]->Visible() == (int(i) + 1 == coin));
        }
        // A late guess on any hat is no guess.
        for (int slot = 1; slot <= 3; ++slot) {
            game.Click(game.HatCentre(slot));
        }
        REQUIRE(turnTick == 998);
        REQUIRE(game.HatPositions() == lifted);
    }
    std::string perPhase;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        perPhase += (i == 0 ? "" : ", ") + std::to_string(inputs[i]) + " " + phaseNames[i];
    }
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - started);
    MESSAGE("soak: ", turns, " turns, ", game.ticks, " ticks, inputs delivered: ", perPhase, "; ",
            elapsed.count(), " ms");
}

// Last (main runs the cases in file order): the loop ends for good once the game's window has
// been closed.
TEST_CASE("closing during a shuffle lets it finish, then ends the loop") {
    ScriptedRandom random;
    random.values = {0, 3}; // coin in slot 1, 18 swaps of slots 1 and 2
    const classic::ScopedRandomSource useRandom(random);
    long ticks = 0;
    bool shownAfterClose = false;
    const classic::ScopedSleep useSleep([&](unsigned) {
        if (++ticks == 500) {
            Form1->Close();
            shownAfterClose = Form1->Showing();
        }
    });
    classic::Application().CreateForm(Form1);
    sys::Post([] { sys::Click(*Form1, startButton.x, startButton.y); });
    CHECK(classic::Application().Run() == 0);
    CHECK(shownAfterClose);
    CHECK(ticks == 121 + 111L * 18);
    CHECK(CanGuess);
    CHECK(Flags() == OnlySlot(1)); // an even number of swaps of slots 1 and 2
    CHECK(classic::Application().Terminated());
}

// The cases run inside the program's own application object, as the game runs.
int main(int argc, char* argv[]) {
    classic::TApplication application(argc, argv);
    application.Initialize();
    doctest::Context context;
    context.applyCommandLine(argc, argv);
    // After the close case the application has ended: it must come last, so the cases run in
    // the order they are written whatever order the command line asks for.
    context.setOption("order-by", "file");
    return context.run();
}
