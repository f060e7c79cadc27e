// Tests of the game: the form definition, the deal, the hat motions and their tick counts,
// the turn's handlers, clicks that arrive in the middle of motions, the picture on screen
// at every tick, a soak of many turns under random mouse input, and closing the window
// during a shuffle.
#include "RunInApplication.h"
#include "Unit1.h"
#include "classic/Application.h"
#include "classic/Random.h"
#include "classic/Sleep.h"
#include "classic/qt/FormWidget.h"

#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <array>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <random>
#include <vector>

using classic::TImage;

// Where the three hats are, slot 1 to 3.
using HatPlaces = std::array<QPoint, 3>;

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

    QWindow* Window() const { return classic::WidgetOf(*form).windowHandle(); }
    QImage Grab() const { return classic::WidgetOf(*form).grab().toImage(); }
    std::array<TImage*, 3> Hats() const {
        return {&form->ImageShapka1, &form->ImageShapka2, &form->ImageShapka3};
    }
    std::array<TImage*, 3> Coins() const {
        return {&form->ImageMoneta1, &form->ImageMoneta2, &form->ImageMoneta3};
    }
    HatPlaces HatPositions() const {
        HatPlaces positions;
        for (std::size_t i = 0; i < 3; ++i) {
            positions[i] = QPoint(Hats()[i]->Left(), Hats()[i]->Top());
        }
        return positions;
    }
    // The middle of hat `slot` (1 to 3), where a player clicks it.
    QPoint HatCentre(int slot) const {
        const TImage& hat = *Hats()[static_cast<std::size_t>(slot - 1)];
        return {hat.Left() + hat.Width() / 2, hat.Top() + hat.Height() / 2};
    }
    void Click(QPoint at) const { QTest::mouseClick(Window(), Qt::LeftButton, {}, at); }
    // Runs `motion` and returns the ticks it took.
    long Count(const std::function<void()>& motion) {
        const long before = ticks;
        motion();
        return ticks - before;
    }
};

std::array<bool, 3> Flags() {
    return {HasMoneta1, HasMoneta2, HasMoneta3};
}

std::array<bool, 3> OnlySlot(int slot) {
    return {slot == 1, slot == 2, slot == 3};
}

HatPlaces Positions(int top1, int top2, int top3) {
    return {QPoint(31, top1), QPoint(233, top2), QPoint(433, top3)};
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

// Whether a pixel is magenta or a tint of it: red and blue both well above green.
bool Pinkish(QRgb pixel) {
    return qRed(pixel) > qGreen(pixel) + 40 && qBlue(pixel) > qGreen(pixel) + 40;
}

int CountPinkish(const QImage& image) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            count += Pinkish(line[x]) ? 1 : 0;
        }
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

// The soak's seed: IGRA_SOAK_SEED when set (to replay a run), otherwise the clock.
std::uint32_t SoakSeed() {
    bool given = false;
    const uint seed = qEnvironmentVariable("IGRA_SOAK_SEED").toUInt(&given);
    if (given) {
        return seed;
    }
    return static_cast<std::uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count());
}

} // namespace

Q_DECLARE_METATYPE(std::vector<int>)
Q_DECLARE_METATYPE(HatPlaces)

class Unit1Test : public QObject {
    Q_OBJECT

private slots:
    void formDefinition() {
        const TForm1 form;
        QCOMPARE(QString::fromStdString(form.Caption()), QStringLiteral("Игра Зорбина"));
        QCOMPARE(QSize(form.ClientWidth(), form.ClientHeight()), QSize(656, 347));
        QCOMPARE(form.Color(), classic::clWhite);
        struct Row {
            const TImage* control;
            QRect rect;
            bool transparent;
        };
        const std::array<Row, 7> rows{{
            {&form.ImageMoneta1, {78, 166, 80, 80}, false},
            {&form.ImageMoneta2, {280, 130, 80, 80}, false},
            {&form.ImageMoneta3, {480, 170, 80, 80}, false},
            {&form.ImageShapka1, {24, 34, 174, 94}, true},
            {&form.ImageShapka2, {224, 24, 174, 94}, true},
            {&form.ImageShapka3, {440, 30, 174, 94}, true},
            {&form.ImageStart, {260, 308, 128, 29}, false},
        }};
        QCOMPARE(form.Controls().size(), rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const TImage* control = rows[i].control;
            QCOMPARE(form.Controls()[i], control); // creation order is drawing order
            QCOMPARE(QRect(control->Left(), control->Top(), control->Width(), control->Height()),
                     rows[i].rect);
            QCOMPARE(control->Transparent(), rows[i].transparent);
            QVERIFY(control->Visible());
            QCOMPARE(bool(control->OnClick), i >= 3);
        }
    }

    void dealPutsTheCoinInTheDrawnSlot_data() {
        QTest::addColumn<int>("draw");
        QTest::newRow("slot 1") << 0;
        QTest::newRow("slot 2") << 1;
        QTest::newRow("slot 3") << 2;
    }
    void dealPutsTheCoinInTheDrawnSlot() {
        QFETCH(int, draw);
        // State left over from an earlier game must not survive the deal.
        HasMoneta1 = HasMoneta2 = HasMoneta3 = CanGuess = true;
        const Game game{draw};
        const int slot = draw + 1;
        QCOMPARE(game.random.seeds.size(), std::size_t{1});
        QCOMPARE(game.random.bounds, std::vector<int>{3});
        QCOMPARE(Flags(), OnlySlot(slot));
        QVERIFY(!CanGuess);
        for (std::size_t i = 0; i < 3; ++i) {
            QCOMPARE(game.Coins()[i]->Visible(), int(i) + 1 == slot);
            QVERIFY(game.Hats()[i]->Visible());
        }
        QCOMPARE(game.HatPositions(), homes);
        QVERIFY(game.form->ImageStart.Visible());
        QCOMPARE(game.ticks, 0);
        // At home each hat's lower edge is 25 pixels above its coin: nothing overlaps.
        for (std::size_t i = 0; i < 3; ++i) {
            QCOMPARE(game.Hats()[i]->Top() + game.Hats()[i]->Height() + 25, game.Coins()[i]->Top());
        }
        // The first picture shows the dealt coin uncovered.
        const QImage shot = game.Grab();
        const TImage& coin = *game.Coins()[std::size_t(draw)];
        const QImage picture(":/pictures/coin.png");
        QCOMPARE(shot.pixel(coin.Left() + 40, coin.Top() + 40), picture.pixel(40, 40));
    }

    void hatClicksBeforeTheFirstStartDoNothing() {
        Game game{1};
        for (int slot = 1; slot <= 3; ++slot) {
            game.Click(game.HatCentre(slot));
        }
        QCOMPARE(game.ticks, 0);
        QCOMPARE(game.HatPositions(), homes);
        QVERIFY(game.form->ImageStart.Visible());
    }

    void motionsTakeTheirTicksAndEndInPlace_data() {
        QTest::addColumn<int>("motion"); // 0 lower, 1-3 lift hat, 4-6 swap pair, 7 lower again
        QTest::addColumn<long>("ticks");
        QTest::addColumn<HatPlaces>("end");
        QTest::newRow("lower") << 0 << 121L << lowered;
        QTest::newRow("lift 1") << 1 << 132L << Positions(37, 121, 161);
        QTest::newRow("lift 2") << 2 << 132L << Positions(157, 1, 161);
        QTest::newRow("lift 3") << 3 << 132L << Positions(157, 121, 41);
        QTest::newRow("swap 1-2") << 4 << 60L << lowered;
        QTest::newRow("swap 2-3") << 5 << 60L << lowered;
        QTest::newRow("swap 1-3") << 6 << 60L << lowered;
        QTest::newRow("lower after a reveal") << 7 << 121L << lowered;
    }
    void motionsTakeTheirTicksAndEndInPlace() {
        QFETCH(int, motion);
        QFETCH(long, ticks);
        QFETCH(HatPlaces, end);
        Game game{0};
        if (motion >= 1 && motion <= 6) {
            LowerShapki();
        } else if (motion == 7) {
            LowerShapki();
            for (const Motion lift : lifts) {
                lift();
            }
            QCOMPARE(game.HatPositions(), lifted);
        }
        const auto index = static_cast<std::size_t>(motion);
        const Motion run = motion == 0 || motion == 7 ? LowerShapki
                           : motion <= 3              ? lifts[index - 1]
                                                      : swaps[index - 4];
        QCOMPARE(game.Count(run), ticks);
        QCOMPARE(game.HatPositions(), end);
        if (motion == 0 || motion == 7) {
            for (const TImage* coin : game.Coins()) {
                QVERIFY(!coin->Visible());
            }
        }
    }

    void pauseTakesOneTickMoreThanAsked_data() {
        QTest::addColumn<unsigned>("asked");
        QTest::addColumn<long>("ticks");
        QTest::newRow("0") << 0u << 1L;
        QTest::newRow("5") << 5u << 6L;
        QTest::newRow("300") << 300u << 301L;
    }
    void pauseTakesOneTickMoreThanAsked() {
        QFETCH(unsigned, asked);
        QFETCH(long, ticks);
        Game game{0};
        QCOMPARE(game.Count([asked] { Pause(asked); }), ticks);
    }

    void swapsCrossInTenStraightSteps_data() {
        QTest::addColumn<int>("pair");
        QTest::addColumn<QPoint>("leftHatHalfway");
        QTest::addColumn<QPoint>("rightHatHalfway");
        // Halfway through: the left hat has moved 5 d right, the right hat 5 d left, and one
        // has climbed 50 pixels while the other sank 50.
        QTest::newRow("1-2") << 0 << QPoint(31 + 100, 157 + 50) << QPoint(233 - 100, 121 - 50);
        QTest::newRow("2-3") << 1 << QPoint(233 + 100, 121 - 50) << QPoint(433 - 100, 161 + 50);
        QTest::newRow("1-3") << 2 << QPoint(31 + 200, 157 - 50) << QPoint(433 - 200, 161 + 50);
    }
    void swapsCrossInTenStraightSteps() {
        QFETCH(int, pair);
        QFETCH(QPoint, leftHatHalfway);
        QFETCH(QPoint, rightHatHalfway);
        Game game{0};
        LowerShapki();
        const auto [a, b] = swapSlots[static_cast<std::size_t>(pair)];
        std::vector<HatPlaces> path;
        game.onTick = [&](long) { path.push_back(game.HatPositions()); };
        swaps[static_cast<std::size_t>(pair)]();
        QCOMPARE(path.size(), std::size_t{60});
        // Five steps of six ticks each make the first half.
        QCOMPARE(path[24][std::size_t(a - 1)], leftHatHalfway);
        QCOMPARE(path[24][std::size_t(b - 1)], rightHatHalfway);
        // The third hat never moves; within each step's pause nothing moves.
        const auto third = std::size_t(6 - a - b - 1);
        for (std::size_t tick = 0; tick < path.size(); ++tick) {
            QCOMPARE(path[tick][third], lowered[third]);
            if (tick % 6 != 0) {
                QCOMPARE(path[tick], path[tick - 1]);
            }
        }
        // The last step leaves both hats where they started, less the final jump.
        const QPoint lastLeft = path.back()[std::size_t(a - 1)];
        QCOMPARE(lastLeft.y(), lowered[std::size_t(a - 1)].y());
        QCOMPARE(game.HatPositions(), lowered);
    }

    void swapsCarryTheCoin_data() {
        QTest::addColumn<int>("pair");
        QTest::addColumn<int>("coinBefore");
        QTest::addColumn<int>("coinAfter");
        for (int pair = 0; pair < 3; ++pair) {
            for (int slot = 1; slot <= 3; ++slot) {
                const int after = Replay(slot, {pair});
                QTest::addRow("pair %d-%d, coin in %d", swapSlots[std::size_t(pair)][0],
                              swapSlots[std::size_t(pair)][1], slot)
                    << pair << slot << after;
            }
        }
    }
    void swapsCarryTheCoin() {
        QFETCH(int, pair);
        QFETCH(int, coinBefore);
        QFETCH(int, coinAfter);
        const Game game{coinBefore - 1};
        LowerShapki();
        swaps[static_cast<std::size_t>(pair)]();
        QCOMPARE(Flags(), OnlySlot(coinAfter));
    }

    void startTurnShufflesThenWaitsForAGuess_data() {
        QTest::addColumn<int>("dealt");
        QTest::addColumn<int>("countDraw");
        QTest::addColumn<std::vector<int>>("pairs");
        QTest::newRow("fewest swaps")
            << 0 << 0 << std::vector<int>{0, 1, 2, 2, 1, 0, 0, 0, 1, 1, 2, 0, 1, 2, 1};
        QTest::newRow("most swaps")
            << 2 << 14 << std::vector<int>{2, 2, 0, 1, 0, 2, 1, 1, 0, 2, 2, 1, 0, 0, 1,
                                           2, 0, 1, 2, 0, 0, 2, 1, 1, 2, 0, 1, 0, 2};
        QTest::newRow("twenty") << 1 << 5 << std::vector<int>{1, 1, 1, 0, 2, 0, 1, 2, 2, 0,
                                                              1, 0, 0, 2, 1, 2, 0, 1, 1, 2};
    }
    void startTurnShufflesThenWaitsForAGuess() {
        QFETCH(int, dealt);
        QFETCH(int, countDraw);
        QFETCH(std::vector<int>, pairs);
        Game game{dealt};
        game.random.values.push_back(countDraw);
        game.random.values.insert(game.random.values.end(), pairs.begin(), pairs.end());
        const int swapCount = countDraw + 15;
        QCOMPARE(int(pairs.size()), swapCount);
        bool startHiddenAtFirstTick = false;
        game.onTick = [&](long tick) {
            if (tick == 1) {
                startHiddenAtFirstTick = !game.form->ImageStart.Visible();
            }
        };

        game.Click(QPoint(300, 320)); // the Start button
        QVERIFY(startHiddenAtFirstTick);
        QCOMPARE(game.ticks, 121 + 111L * swapCount);
        std::vector<int> expectedBounds{3, 15};
        expectedBounds.insert(expectedBounds.end(), std::size_t(swapCount), 3);
        QCOMPARE(game.random.bounds, expectedBounds);
        const int coin = Replay(dealt + 1, pairs);
        QCOMPARE(Flags(), OnlySlot(coin));
        QVERIFY(CanGuess);
        QVERIFY(!game.form->ImageStart.Visible());
        QCOMPARE(game.HatPositions(), lowered);
        for (std::size_t i = 0; i < 3; ++i) {
            QCOMPARE(game.Coins()[i]->Visible(), int(i) + 1 == coin);
        }
        // The shown coin lies wholly under its hat: the window looks as if no coin were shown.
        const QImage shot = game.Grab();
        game.Coins()[std::size_t(coin - 1)]->SetVisible(false);
        QCOMPARE(shot, game.Grab());
    }

    void revealLiftsTheHatsInTheClickedOrder_data() {
        QTest::addColumn<int>("clicked");
        QTest::addColumn<std::vector<int>>("order");
        QTest::newRow("hat 1") << 1 << std::vector<int>{1, 2, 3};
        QTest::newRow("hat 2") << 2 << std::vector<int>{2, 1, 3};
        QTest::newRow("hat 3") << 3 << std::vector<int>{3, 2, 1};
    }
    void revealLiftsTheHatsInTheClickedOrder() {
        QFETCH(int, clicked);
        QFETCH(std::vector<int>, order);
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
        QCOMPARE(game.Count([&] { game.Click(game.HatCentre(clicked)); }), 998L);
        QCOMPARE(moved, order);
        QCOMPARE(game.HatPositions(), lifted);
        QVERIFY(!CanGuess);
        QVERIFY(game.form->ImageStart.Visible());
        QCOMPARE(Flags(), OnlySlot(2));
        // The coin is in view on the white ground, the other places are empty.
        const QImage shot = game.Grab();
        const QImage coin(":/pictures/coin.png");
        for (std::size_t i = 0; i < 3; ++i) {
            const TImage& place = *game.Coins()[i];
            QCOMPARE(shot.pixel(place.Left() + 40, place.Top() + 40),
                     i == 1 ? coin.pixel(40, 40) : qRgb(255, 255, 255));
        }
    }

    void clicksDuringMotionsChangeNothing() {
        Game game{0, 0, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2};
        const auto clickEverything = [&](long tick) {
            if (tick % 97 == 0) {
                for (int slot = 1; slot <= 3; ++slot) {
                    game.Click(game.HatCentre(slot));
                }
                game.Click(QPoint(300, 320)); // where the hidden Start button is
                QTest::mouseDClick(game.Window(), Qt::LeftButton, {}, game.HatCentre(2));
            }
        };
        game.onTick = clickEverything;
        game.Click(QPoint(300, 320));
        QCOMPARE(game.ticks, 121 + 111L * 15);
        QVERIFY(CanGuess);
        // A double-click on a hat is one guess; clicks during the reveal are not another.
        game.ticks = 0;
        QTest::mouseDClick(game.Window(), Qt::LeftButton, {}, game.HatCentre(3));
        QCOMPARE(game.ticks, 998L);
        QVERIFY(game.form->ImageStart.Visible());
        // A guess after the reveal, before the next Start, is ignored too.
        game.onTick = nullptr;
        game.Click(game.HatCentre(1));
        QCOMPARE(game.ticks, 998L);
    }

    void pressOnAHatAndReleaseElsewhereIsNoGuess() {
        Game game{0};
        LowerShapki();
        CanGuess = true;
        QTest::mousePress(game.Window(), Qt::LeftButton, {}, game.HatCentre(1));
        QTest::mouseRelease(game.Window(), Qt::LeftButton, {}, QPoint(640, 20));
        QVERIFY(CanGuess);
        QCOMPARE(game.ticks, 121L);
    }

    void noPinkPixelAndNoCoveredCoinAtAnyTick_data() {
        QTest::addColumn<int>("motion"); // 0-2 swap pair, 3-5 reveal by clicking hat 1-3
        for (int motion = 0; motion < 6; ++motion) {
            QTest::addRow("%s %d", motion < 3 ? "swap" : "reveal from hat",
                          motion < 3 ? motion : motion - 2)
                << motion;
        }
    }
    void noPinkPixelAndNoCoveredCoinAtAnyTick() {
        QFETCH(int, motion);
        Game game{2};
        LowerShapki();
        game.form->ImageMoneta3.SetVisible(true); // under its lowered hat, as in a guess
        CanGuess = true;
        const QImage coin(":/pictures/coin.png");
        const QRgb coinCentre = coin.pixel(40, 40);
        int checked = 0;
        game.onTick = [&](long) {
            const QImage shot = game.Grab();
            QCOMPARE(CountPinkish(shot), 0);
            const TImage& hat = game.form->ImageShapka3;
            const TImage& place = game.form->ImageMoneta3;
            const bool covered = hat.Top() + hat.Height() >= place.Top() + place.Height();
            if (covered && hat.Left() == 433) {
                QVERIFY(shot.pixel(place.Left() + 40, place.Top() + 40) != coinCentre);
            }
            ++checked;
        };
        if (motion < 3) {
            swaps[std::size_t(motion)]();
        } else {
            (game.form.get()->*hatClicks[std::size_t(motion - 3)])();
        }
        QCOMPARE(checked, motion < 3 ? 60 : 998);
    }

    // 200 whole turns with random mouse input delivered through the window at random ticks
    // of every motion and pause, each turn ended by a guess on a random hat; after each turn
    // the board must be exactly as a turn without that input leaves it.
    void soakOfTurnsUnderRandomInput() {
        const std::uint32_t seed = SoakSeed();
        qInfo("soak seed %u (set IGRA_SOAK_SEED=%u to replay)", seed, seed);
        std::mt19937 rng(seed);
        const auto below = [&rng](int n) { return std::uniform_int_distribution(0, n - 1)(rng); };
        Game game{below(3)};
        PinnedRandom pinned(seed);
        const classic::ScopedRandomSource usePinned(pinned);
        int coin = Flags()[0] ? 1 : Flags()[1] ? 2 : 3;

        // A random point: half of them inside a random hat's rectangle, wherever it is now.
        const auto somewhere = [&]() -> QPoint {
            if (below(2) == 0) {
                const TImage& hat = *game.Hats()[std::size_t(below(3))];
                return {hat.Left() + below(hat.Width()), hat.Top() + below(hat.Height())};
            }
            return {below(game.form->ClientWidth()), below(game.form->ClientHeight())};
        };
        QWindow* const window = game.Window();
        bool leftDown = false;
        const auto deliverInput = [&] {
            switch (below(6)) {
            case 0:
                QTest::mouseClick(window, Qt::LeftButton, {}, somewhere());
                break;
            case 1: // a press on its own; the button stays down until some later release
                if (!leftDown) {
                    QTest::mousePress(window, Qt::LeftButton, {}, somewhere());
                    leftDown = true;
                }
                break;
            case 2: // a release, maybe far from the press
                if (leftDown) {
                    QTest::mouseRelease(window, Qt::LeftButton, {}, somewhere());
                    leftDown = false;
                }
                break;
            case 3:
                QTest::mouseDClick(window, Qt::LeftButton, {}, somewhere());
                break;
            case 4:
                QTest::mouseClick(window, Qt::RightButton, {}, somewhere());
                break;
            default:
                QTest::mouseClick(window, Qt::MiddleButton, {}, somewhere());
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
        QElapsedTimer timer;
        timer.start();
        for (int turn = 1; turn <= turns; ++turn) {
            const QByteArray where =
                "turn " + QByteArray::number(turn) + " of seed " + QByteArray::number(seed);
            pinned.draws.clear();
            turnTick = 0;
            phaseOf = StartPhase;
            game.Click(QPoint(324, 322)); // the Start button
            QVERIFY2(pinned.draws.size() >= 16, where);
            const int swapCount = pinned.draws[0] + 15;
            QCOMPARE(pinned.draws.size(), std::size_t(swapCount + 1));
            QCOMPARE(turnTick, 121 + 111L * swapCount);
            coin = Replay(coin, {pinned.draws.begin() + 1, pinned.draws.end()});
            QVERIFY2(Flags() == OnlySlot(coin), where);
            QVERIFY2(game.HatPositions() == lowered, where);
            QVERIFY2(CanGuess, where);
            QVERIFY2(!game.form->ImageStart.Visible(), where);
            for (std::size_t i = 0; i < 3; ++i) {
                QVERIFY2(game.Coins()[i]->Visible() == (int(i) + 1 == coin), where);
            }

            if (leftDown) { // let go on the ground, away from every control
                QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(645, 5));
                leftDown = false;
            }
            turnTick = 0;
            phaseOf = RevealPhase;
            game.Click(game.HatCentre(below(3) + 1)); // the guess
            QCOMPARE(turnTick, 998L);
            QVERIFY2(game.HatPositions() == lifted, where);
            QVERIFY2(Flags() == OnlySlot(coin), where);
            QVERIFY2(!CanGuess, where);
            QVERIFY2(game.form->ImageStart.Visible(), where);
            for (std::size_t i = 0; i < 3; ++i) {
                QVERIFY2(game.Coins()[i]->Visible() == (int(i) + 1 == coin), where);
            }
            // A late guess on any hat is no guess.
            for (int slot = 1; slot <= 3; ++slot) {
                game.Click(game.HatCentre(slot));
            }
            QCOMPARE(turnTick, 998L);
            QVERIFY2(game.HatPositions() == lifted, where);
        }
        QString perPhase;
        for (std::size_t i = 0; i < inputs.size(); ++i) {
            perPhase +=
                QStringLiteral("%1%2 %3").arg(i == 0 ? "" : ", ").arg(inputs[i]).arg(phaseNames[i]);
        }
        qInfo("soak: %d turns, %ld ticks, inputs delivered: %s; %lld ms", turns, game.ticks,
              qPrintable(perPhase), timer.elapsed());
    }

    // Last: the loop ends for good once the game's window has been closed.
    void closingDuringAShuffleLetsItFinishThenEndsTheLoop() {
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
        QTimer::singleShot(0, [] {
            QTest::mouseClick(classic::WidgetOf(*Form1).windowHandle(), Qt::LeftButton, {},
                              QPoint(300, 320));
        });
        QCOMPARE(classic::Application().Run(), 0);
        QVERIFY(shownAfterClose);
        QCOMPARE(ticks, 121 + 111L * 18);
        QVERIFY(CanGuess);
        QCOMPARE(Flags(), OnlySlot(1)); // an even number of swaps of slots 1 and 2
        QVERIFY(classic::Application().Terminated());
    }
};

int main(int argc, char* argv[]) {
    return RunInApplication<Unit1Test>(argc, argv);
}

#include "test_unit1.moc"
