// Tests of the form/picture layer: hit-testing, clicks, drawing order, repaints, the form's
// window, closing, the event processing, the sleep and the random source with its fixed draws.
#include "RunInApplication.h"
#include "classic/Application.h"
#include "classic/Form.h"
#include "classic/Image.h"
#include "classic/Random.h"
#include "classic/Sleep.h"
#include "classic/qt/FormWindow.h"
#include "classic/qt/WindowSystem.h"
#include "classic/soft/Embedded.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMetaObject>
#include <QPaintEvent>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <qpa/qwindowsysteminterface.h>

#include <QTemporaryDir>

#include <array>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using classic::DisplayOffer;
using classic::FormWindow;
using classic::TForm;
using classic::TImage;
using classic::WaylandAnswer;

namespace {

// The embedded picture `stem` (e.g. "coin") as Qt's own reader decodes it.
QImage Embedded(const char* stem) {
    // Takes the stem without the extension, whereas LoadPicture is given the full name. An unknown
    // stem gives a null image.
    const classic::EmbeddedFile* const file = classic::FindEmbeddedFile(stem);
    return file != nullptr
               ? QImage::fromData(file->bytes.data(), static_cast<int>(file->bytes.size()))
               : QImage();
}

// While alive, the environment variables given hold the values given (nullopt: unset); the
// old values come back on destruction.
class ScopedEnvironment {
public:
    // Saves each old value just before replacing it. Give each name once: a second entry would
    // save the first entry's value as the old one, and the destructor would leave that behind.
    ScopedEnvironment(
        std::initializer_list<std::pair<const char*, std::optional<QByteArray>>> values) {
        for (const auto& [name, value] : values) {
            // An unset variable is recorded as nullopt, so that the destructor unsets it again
            // instead of leaving it set to nothing.
            saved_.push_back({name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name))
                                                                    : std::nullopt});
            Set(name, value);
        }
    }
    ~ScopedEnvironment() {
        for (const auto& [name, value] : saved_) {
            Set(name, value);
        }
    }
    // Not copyable, since a copy would restore the old values a second time, perhaps over a later
    // change.
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    static void Set(const char* name, const std::optional<QByteArray>& value) {
        if (value) {
            qputenv(name, *value);
        } else {
            qunsetenv(name);
        }
    }
    std::vector<std::pair<const char*, std::optional<QByteArray>>> saved_;
};

// A listening Unix socket at `path` that accepts connections and never answers.
class SilentServer {
public:
    // No accept() is called: the listen backlog alone lets a client's connect succeed, and a
    // client that then waits for a reply gets none.
    explicit SilentServer(const QString& path)
        : fd_(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        // Zeroing the address first leaves a null byte after the copied path, so that bind can be
        // given the size of the whole structure.
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray name = path.toLocal8Bit();
        std::copy(name.begin(), name.end(), address.sun_path);
        // Stops at the first step that fails. The constructor reports nothing itself, so a test
        // has to check Listening() before it relies on the server.
        listening_ = fd_ >= 0 &&
                     bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
                     listen(fd_, 4) == 0;
    }
    ~SilentServer() {
        if (fd_ >= 0) {
            // Closing leaves the socket's file in place; the tests put it in a QTemporaryDir,
            // which removes it.
            close(fd_);
        }
    }
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;
    bool Listening() const { return listening_; }

private:
    int fd_;
    bool listening_ = false;
};

// A shown form with a coin (opaque, 80 x 80) at (100, 100), a hat (key-colour transparent,
// 174 x 94, exact magenta in its corners) at (150, 120) over it, and a Start button
// (128 x 29) hidden at (120, 110): the hat is drawn over the coin, the button over both.
struct Scene {
    // The form comes first because the images are constructed with it, and members are destroyed
    // in reverse, so the images go before their form. The order of the three images is their
    // drawing and hit-testing order; reordering them changes what the tests expect.
    TForm form;
    TImage coin{form};
    TImage hat{form};
    TImage button{form};
    // Clicks counted per control: 0 the coin, 1 the hat, 2 the button, the same numbering as in
    // the tables of hitTesting.
    std::array<int, 3> clicks{};

    Scene() {
        form.SetCaption("Scene");
        form.SetClientSize(400, 300);
        const std::array<TImage*, 3> controls{&coin, &hat, &button};
        const std::array<const char*, 3> pictures{"coin.png", "hat.png", "start.png"};
        const std::array<QPoint, 3> places{QPoint(100, 100), QPoint(150, 120), QPoint(120, 110)};
        for (std::size_t i = 0; i < controls.size(); ++i) {
            controls[i]->LoadPicture(pictures[i]);
            controls[i]->SetLeft(places[i].x());
            controls[i]->SetTop(places[i].y());
            // The handler keeps a pointer to this Scene, so a Scene must stay where it was built;
            // each test makes its own as a local variable.
            controls[i]->OnClick = [this, i] { ++clicks[i]; };
        }
        hat.SetTransparent(true);
        // Hidden before the form is shown, so the button has not been on screen when a test
        // begins.
        button.SetVisible(false);
        form.Show();
        // On failure QVERIFY returns from this constructor and not from the test function, which
        // goes on with the failure already recorded.
        QVERIFY(QTest::qWaitForWindowExposed(Window()));
    }
    QWindow* Window() const { return classic::WidgetOf(form).windowHandle(); }
    // Renders the widget afresh instead of reading the screen, which makes it the reference the
    // repaint test compares the screen with.
    QImage Grab() const { return classic::WidgetOf(form).grab().toImage(); }
};

QRgb Ground() {
    return qRgb(255, 255, 255);
}

// Records the region of every paint event a widget receives while installed on it.
struct PaintRecorder : QObject {
    // The union of the painted regions, so a change repainted in several pieces is judged by their
    // sum.
    QRegion painted;
    int paints = 0;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            painted += static_cast<QPaintEvent*>(event)->region();
            ++paints;
        }
        // Passing the event on to the base class, which doesn't filter it out, lets the widget
        // still paint while it is being watched.
        return QObject::eventFilter(watched, event);
    }
};

// The control's rectangle in the form's client coordinates, the same ones the recorded paint
// regions use.
QRect RectOf(const TImage& control) {
    return {control.Left(), control.Top(), control.Width(), control.Height()};
}

// A control of a Scene, named by its member.
using SceneControl = TImage Scene::*;

// A change to a Scene, and the control whose rectangles it concerns.
struct SceneChange {
    // A plain function pointer is enough, as the lambdas in the table capture nothing and get
    // their Scene as the argument.
    void (*apply)(Scene&);
    SceneControl control;
};

// The changes the repaint test makes, one a row.
const std::array<SceneChange, 12> sceneChanges{{
    {[](Scene& s) { s.hat.SetTop(s.hat.Top() + 10); }, &Scene::hat},
    {[](Scene& s) { s.button.SetLeft(s.button.Left() + 10); }, &Scene::button},
    {[](Scene& s) { s.coin.SetVisible(false); }, &Scene::coin},
    {[](Scene& s) { s.button.SetVisible(true); }, &Scene::button},
    {[](Scene& s) { s.hat.SetLeft(s.hat.Left()); }, &Scene::hat},
    {[](Scene& s) { s.coin.SetLeft(260); }, &Scene::coin},
    {[](Scene& s) { s.coin.SetTop(10); }, &Scene::coin},
    {[](Scene& s) {
         // Two setters before any event processing: the hat is never painted at the halfway
         // position (170, 120), and the test compares just the first and last rectangles.
         s.hat.SetLeft(170);
         s.hat.SetTop(140);
     },
     &Scene::hat},
    {[](Scene& s) { s.hat.SetLeft(153); }, &Scene::hat},
    {[](Scene& s) {
         // The coin is hidden before it could be painted at its new place, so only the old
         // rectangle at (100, 100) has to be repainted.
         s.coin.SetLeft(260);
         s.coin.SetVisible(false);
     },
     &Scene::coin},
    {[](Scene& s) {
         // The button is hidden throughout, so neither setter may cause a paint.
         s.button.SetLeft(10);
         s.button.SetTop(10);
     },
     &Scene::button},
    {[](Scene& s) {
         // Shown at (120, 110) but moved before the next paint, so the button must appear at (200,
         // 150) alone.
         s.button.SetVisible(true);
         s.button.SetLeft(200);
         s.button.SetTop(150);
     },
     &Scene::button},
}};

} // namespace

// Lets std::vector<int> be a column type of a test table; fixedSeedsGiveFixedDraws needs it for
// its draws.
Q_DECLARE_METATYPE(std::vector<int>)

class ClassicTest : public QObject {
    Q_OBJECT

private slots:
    void controlsTakeTheirPictureSize() {
        Scene scene;
        QCOMPARE(QSize(scene.coin.Width(), scene.coin.Height()), QSize(80, 80));
        QCOMPARE(QSize(scene.hat.Width(), scene.hat.Height()), QSize(174, 94));
        QCOMPARE(QSize(scene.button.Width(), scene.button.Height()), QSize(128, 29));
        // A failed load returns false and leaves the earlier picture and size as they were, which
        // the width checked next shows.
        QVERIFY(!scene.coin.LoadPicture("no-such-picture.png"));
        QCOMPARE(scene.coin.Width(), 80);
    }

    // The points sit on the edges of the rectangles. The coin covers columns and rows 100 to 179;
    // the hat columns 150 to 323 and rows 120 to 213; the button columns 120 to 247 and rows 110
    // to 138.
    void hitTesting_data() {
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<bool>("buttonShown");
        QTest::addColumn<int>("expected"); // 0 coin, 1 hat, 2 button, -1 none
        QTest::newRow("coin's top-left pixel is the coin") << QPoint(100, 100) << false << 0;
        QTest::newRow("ground left of the coin") << QPoint(99, 100) << false << -1;
        QTest::newRow("ground above the coin") << QPoint(100, 99) << false << -1;
        // This point lies in the coin as well. Hit-testing goes by rectangle and not by drawn
        // pixels, so the hat wins even where the coin shows through it.
        QTest::newRow("hat's transparent top-left corner is the hat")
            << QPoint(150, 120) << false << 1;
        QTest::newRow("hat's last column and row") << QPoint(323, 213) << false << 1;
        QTest::newRow("right edge excluded") << QPoint(324, 150) << false << -1;
        QTest::newRow("bottom edge excluded") << QPoint(200, 214) << false << -1;
        // Inside both the button and the coin but left of and above the hat, so the answer depends
        // on the button's visibility alone.
        QTest::newRow("hidden button gives way to the coin") << QPoint(121, 111) << false << 0;
        QTest::newRow("shown button is topmost") << QPoint(200, 130) << true << 2;
        // 120 + 128 = 248 is the first column past the button, and the hat lies beneath it there.
        QTest::newRow("button's right edge excluded") << QPoint(248, 130) << true << 1;
    }
    void hitTesting() {
        QFETCH(QPoint, point);
        QFETCH(bool, buttonShown);
        QFETCH(int, expected);
        Scene scene;
        scene.button.SetVisible(buttonShown);
        const std::array<TImage*, 3> controls{&scene.coin, &scene.hat, &scene.button};
        TImage* const hit = scene.form.ControlAt(point.x(), point.y());
        // The same point is tried in two ways, asking ControlAt directly and then clicking through
        // the window, so a difference between the two would show.
        QCOMPARE(hit, expected < 0 ? nullptr : controls[static_cast<std::size_t>(expected)]);
        QTest::mouseClick(scene.Window(), Qt::LeftButton, {}, point);
        for (int i = 0; i < 3; ++i) {
            // Checks the controls that were not hit too: a click must reach one handler at most,
            // and none when it lands on the ground.
            QCOMPARE(scene.clicks[static_cast<std::size_t>(i)], i == expected ? 1 : 0);
        }
    }

    // (200, 150) and (300, 200) lie in the hat, (110, 110) in the coin alone, and (390, 290) on
    // bare ground.
    void clicksNeedPressAndReleaseOnTheSameControl_data() {
        QTest::addColumn<QPoint>("press");
        QTest::addColumn<QPoint>("release");
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::addColumn<int>("hatClicks");
        QTest::newRow("press and release inside")
            << QPoint(200, 150) << QPoint(300, 200) << Qt::LeftButton << 1;
        QTest::newRow("release outside")
            << QPoint(200, 150) << QPoint(390, 290) << Qt::LeftButton << 0;
        QTest::newRow("press outside, release inside")
            << QPoint(390, 290) << QPoint(200, 150) << Qt::LeftButton << 0;
        QTest::newRow("press on the coin, release on the hat")
            << QPoint(110, 110) << QPoint(200, 150) << Qt::LeftButton << 0;
        QTest::newRow("right button")
            << QPoint(200, 150) << QPoint(200, 150) << Qt::RightButton << 0;
    }
    void clicksNeedPressAndReleaseOnTheSameControl() {
        QFETCH(QPoint, press);
        QFETCH(QPoint, release);
        QFETCH(Qt::MouseButton, button);
        QFETCH(int, hatClicks);
        Scene scene;
        QTest::mousePress(scene.Window(), button, {}, press);
        // The pointer travels to the release point with the button held, as in a real drag.
        QTest::mouseMove(scene.Window(), release);
        QTest::mouseRelease(scene.Window(), button, {}, release);
        QCOMPARE(scene.clicks[1], hatClicks);
        // Covers the row that presses on the coin and releases on the hat: the press alone must
        // not count for the coin either.
        QCOMPARE(scene.clicks[0], 0);
    }

    void doubleClickIsOneClick() {
        Scene scene;
        QTest::mouseDClick(scene.Window(), Qt::LeftButton, {}, QPoint(200, 150));
        // The second press of the pair must not add a click of its own.
        QCOMPARE(scene.clicks[1], 1);
    }

    void drawsGroundThenControlsInCreationOrder() {
        Scene scene;
        const QImage coin = Embedded("coin");
        const QImage hat = Embedded("hat");
        const QImage button = Embedded("start");
        // The key colour is read from the hat's bottom-left pixel. The checks below make sure that
        // it is magenta and that the top-left corner has it too, since the test looks through that
        // corner.
        const QRgb key = hat.pixel(0, hat.height() - 1);
        QCOMPARE(key, qRgb(255, 0, 255));
        QCOMPARE(hat.pixel(0, 0), key);
        const QPoint inner(86, 48); // an opaque hat pixel over the coin
        // Guards the choice of point: if it held the key colour, the later comparison with the
        // hat's pixel would prove nothing.
        QVERIFY(hat.pixel(inner) != key);

        QImage shot = scene.Grab();
        QCOMPARE(shot.pixel(10, 10), Ground());
        // A control at (100, 100) shows its own pixel (0, 0) there. The other expected pixels are
        // found the same way, by subtracting the control's place from the point.
        QCOMPARE(shot.pixel(100, 100), coin.pixel(0, 0));
        // The hat's key-coloured corner shows the coin beneath it; its opaque pixels cover it.
        QCOMPARE(shot.pixel(150, 120), coin.pixel(50, 20));
        QCOMPARE(shot.pixel(QPoint(150, 120) + inner), hat.pixel(inner));
        // The key colour itself is never drawn.
        for (int y = 0; y < shot.height(); ++y) {
            for (int x = 0; x < shot.width(); ++x) {
                QVERIFY(shot.pixel(x, y) != key);
            }
        }

        scene.button.SetVisible(true);
        shot = scene.Grab();
        // Both points also lie in the hat, so they show the button drawn over it. (150, 120) less
        // the button's place (120, 110) is its pixel (30, 10).
        QCOMPARE(shot.pixel(150, 120), button.pixel(30, 10));
        QCOMPARE(shot.pixel(200, 130), button.pixel(80, 20));

        scene.button.SetVisible(false);
        scene.hat.SetVisible(false);
        shot = scene.Grab();
        // `inner` is (236, 168) on the form, right of the coin's last column 179, so hiding the
        // hat bares the ground there. (160, 150), checked next, lies within the coin and shows it
        // again.
        QCOMPARE(shot.pixel(QPoint(150, 120) + inner), Ground());
        QCOMPARE(shot.pixel(160, 150), coin.pixel(60, 50));
    }

    void changesRepaintAtTheNextEventProcessing_data() {
        QTest::addColumn<int>("change"); // a row of sceneChanges
        QTest::addColumn<bool>("repaints");
        QTest::addColumn<QPoint>("groundAfter"); // a point the control left bare, if any
        // A negative x tells the test to skip the check for bare ground.
        const QPoint none(-1, -1);
        // The hat moves from row 120 to row 130, which bares rows 120 to 129; at x = 300 no other
        // control lies behind them.
        QTest::newRow("move a visible control") << 0 << true << QPoint(300, 125);
        QTest::newRow("move a hidden control") << 1 << false << none;
        QTest::newRow("hide a control") << 2 << true << QPoint(110, 110);
        QTest::newRow("show a control") << 3 << true << none;
        // Setting a position to the value it already has must cost no repaint.
        QTest::newRow("no change") << 4 << false << none;
        // The coin goes from columns 100 to 179 to columns 260 to 339. The two rectangles don't
        // touch, so repainting just the new one would leave the old picture standing.
        QTest::newRow("left, apart") << 5 << true << QPoint(110, 110);
        QTest::newRow("top, apart") << 6 << true << QPoint(110, 170);
        // Old and new rectangles overlap here. (155, 210) is in the old one, left of the new left
        // edge 170 and below the coin's last row 179.
        QTest::newRow("left and top, overlapping") << 7 << true << QPoint(155, 210);
        // A move of three pixels bares only columns 150 to 152, a strip that is easily missed; row
        // 200 is clear of the coin.
        QTest::newRow("left by a few pixels") << 8 << true << QPoint(152, 200);
        // This point is inside the place the coin was moved to before it was hidden, so the coin
        // must not turn up there.
        QTest::newRow("move, then hide") << 9 << true << QPoint(300, 110);
        QTest::newRow("left and top of a hidden control") << 10 << false << none;
        // This point is inside the place where the button was shown before it was moved, above the
        // hat's first row 120.
        QTest::newRow("show, then move") << 11 << true << QPoint(200, 112);
    }
    void changesRepaintAtTheNextEventProcessing() {
        QFETCH(int, change);
        QFETCH(bool, repaints);
        QFETCH(QPoint, groundAfter);
        Scene scene;
        FormWindow& widget = classic::WidgetOf(scene.form);
        // Clears the events left over from showing the form; otherwise their paints would be
        // counted as caused by the change.
        classic::Application().ProcessMessages();
        const SceneChange& row = sceneChanges[static_cast<std::size_t>(change)];
        const TImage& control = scene.*row.control;
        // A hidden control counts as an empty rectangle, both here and after the change, since it
        // has nothing on screen to erase or draw.
        const QRect before = control.Visible() ? RectOf(control) : QRect();
        const int paintsBefore = widget.PaintCount();
        row.apply(scene);
        // The setters must not paint by themselves; the painting is left to the event processing
        // below.
        QCOMPARE(widget.PaintCount(), paintsBefore);
        const QRect after = control.Visible() ? RectOf(control) : QRect();
        PaintRecorder recorder;
        // Installed after the change and removed straight after the event processing, so the
        // recorded region belongs to this change and not to the grabs that follow.
        widget.installEventFilter(&recorder);
        classic::Application().ProcessMessages();
        widget.removeEventFilter(&recorder);
        // Compares a yes or no and not a number, because one change may be painted in one or
        // several events.
        QCOMPARE(widget.PaintCount() > paintsBefore, repaints);
        if (repaints) {
            // The painted region covers the control's old and new rectangles (an empty one,
            // for a control hidden before or after, is covered by anything).
            QVERIFY((QRegion(before) - recorder.painted).isEmpty());
            QVERIFY((QRegion(after) - recorder.painted).isEmpty());
        } else {
            QCOMPARE(recorder.paints, 0);
        }
        // What is on screen is what a full repaint draws: nothing is left of the old place.
        const QImage onScreen = widget.screen()
                                    ->grabWindow(widget.winId())
                                    .toImage()
                                    .convertToFormat(QImage::Format_RGB32);
        // Both pictures are brought to the same format, as QImage's equality takes the format into
        // account. The sizes are compared first to give a clearer message when they differ.
        const QImage full = scene.Grab().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(onScreen.size(), full.size());
        QVERIFY(onScreen == full);
        if (groundAfter.x() >= 0) {
            QCOMPARE(onScreen.pixel(groundAfter), Ground());
        }
    }

    void formWindowIsFixedCentredAndPlain() {
        TForm form;
        form.SetCaption("Игра Зорбина");
        form.SetClientSize(656, 347);
        std::vector<bool> visibleDuringShow;
        // Records the form's state at the moment the handler runs, and through the vector's length
        // also how often it runs.
        form.OnShow = [&] { visibleDuringShow.push_back(form.Showing()); };
        form.Show();
        form.Show();
        // One entry for two calls of Show: the second finds the form shown and doesn't run the
        // handler again. The entry is false because OnShow comes before the window is visible.
        QCOMPARE(visibleDuringShow, std::vector<bool>{false});
        QVERIFY(QTest::qWaitForWindowExposed(classic::WidgetOf(form).windowHandle()));
        auto& widget = classic::WidgetOf(form);
        QCOMPARE(QString::fromStdString(form.Caption()), QStringLiteral("Игра Зорбина"));
        QCOMPARE(widget.windowTitle(), QStringLiteral("Игра Зорбина"));
        QCOMPARE(QSize(form.ClientWidth(), form.ClientHeight()), QSize(656, 347));
        // Equal minimum and maximum sizes are what keep the user from resizing the window.
        QCOMPARE(widget.minimumSize(), widget.maximumSize());
        const Qt::WindowFlags flags = widget.windowFlags();
        QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
        QCOMPARE(widget.windowType(), Qt::Window);
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        const QRect outer = widget.frameGeometry();
        // Makes sure that there is a frame; without one, the checks below couldn't tell centring
        // the outer rectangle from centring the client area.
        QVERIFY(outer.size() != widget.size()); // the offscreen platform adds a frame
        // The halves are integer divisions, so with an odd amount of spare room the extra pixel
        // falls on the right or at the bottom.
        QCOMPARE(outer.left() - screen.left(), (screen.width() - outer.width()) / 2);
        QCOMPARE(outer.top() - screen.top(), (screen.height() - outer.height()) / 2);
        QCOMPARE(widget.grab().toImage().pixel(5, 5), Ground());
    }

    // A title bar (Qt's own, on Wayland) may maximise the window anyway, and the window system
    // then reports the new state: the window goes straight back to its one size.
    void maximisingIsUndone() {
        TForm form;
        form.SetClientSize(656, 347);
        form.Show();
        auto& widget = classic::WidgetOf(form);
        QWindow* const window = widget.windowHandle();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // Full screen is tried as well as maximised, the second starting from the state the first
        // has been returned to.
        for (const Qt::WindowState state : {Qt::WindowMaximized, Qt::WindowFullScreen}) {
            // Synchronous delivery has the change handled before the call returns, so the checks
            // need no waiting.
            QWindowSystemInterface::handleWindowStateChanged<
                QWindowSystemInterface::SynchronousDelivery>(window, state);
            // The widget and its window each keep a state of their own, and both must be back to
            // normal.
            QCOMPARE(widget.windowState(), Qt::WindowNoState);
            QCOMPARE(window->windowStates(), Qt::WindowNoState);
            QCOMPARE(widget.size(), QSize(656, 347));
        }
    }

    // The expected value is a list in Qt's own form, names separated by semicolons and tried from
    // left to right, so the order within it matters.
    void platformChoice_data() {
        QTest::addColumn<bool>("userChose");
        QTest::addColumn<bool>("x11Offered");
        QTest::addColumn<WaylandAnswer>("wayland");
        QTest::addColumn<QString>("platform");
        using enum WaylandAnswer;
        QTest::newRow("the user's choice stands") << true << true << DrawsNoTitleBars << "";
        QTest::newRow("no Wayland: Qt's own choice") << false << true << NotOffered << "";
        QTest::newRow("a handed-over socket: Qt's own") << false << true << Unknown << "";
        QTest::newRow("title bars drawn: native") << false << false << DrawsTitleBars << "wayland";
        // X11 comes second, as a fallback. In the next row the same two names stand in the
        // opposite order, because this compositor draws no title bars.
        QTest::newRow("title bars drawn, X too: native")
            << false << true << DrawsTitleBars << "wayland;xcb";
        QTest::newRow("no title bars, Xwayland: X11")
            << false << true << DrawsNoTitleBars << "xcb;wayland";
        QTest::newRow("no title bars, no X: native")
            << false << false << DrawsNoTitleBars << "wayland";
        // A compositor that gave no answer is left out altogether when X11 is there, instead of
        // being listed as a fallback.
        QTest::newRow("unreachable, X: X11") << false << true << Unreachable << "xcb";
        QTest::newRow("unreachable alone: Wayland fails")
            << false << false << Unreachable << "wayland";
    }

    void platformChoice() {
        QFETCH(bool, userChose);
        QFETCH(bool, x11Offered);
        QFETCH(WaylandAnswer, wayland);
        QFETCH(QString, platform);
        // ChoosePlatform gets its facts as a plain value, so the combinations can be tested
        // without any of these displays being present.
        const DisplayOffer offer{userChose, x11Offered, wayland};
        QCOMPARE(QString::fromStdString(classic::ChoosePlatform(offer)), platform);
    }

    // The environment and arguments read, and a compositor that cannot answer: never a hang.
    void displayOfferFromTheEnvironment() {
        QTemporaryDir runtime;
        QVERIFY(runtime.isValid());
        // Declared after the directory that holds its socket, so it is closed before the directory
        // is removed.
        const SilentServer silent(runtime.filePath("silent"));
        QVERIFY(silent.Listening());
        const auto offer = [](std::vector<std::string_view> arguments) {
            // The limit of 300 ms bounds the wait for an answer, which the case with the silent
            // server would otherwise spend waiting for good.
            return classic::ReadDisplayOffer(arguments, std::chrono::milliseconds(300));
        };
        const QByteArray dir = runtime.path().toLocal8Bit();
        {
            // The directory does hold a listening socket, but with no WAYLAND_DISPLAY to name it
            // Wayland counts as not offered.
            const ScopedEnvironment env{{"XDG_RUNTIME_DIR", dir},
                                        {"WAYLAND_DISPLAY", std::nullopt},
                                        {"WAYLAND_SOCKET", std::nullopt},
                                        {"DISPLAY", ":7"},
                                        {"QT_QPA_PLATFORM", std::nullopt}};
            const DisplayOffer read = offer({"igra"});
            QVERIFY(!read.userChose);
            QVERIFY(read.x11Offered);
            QCOMPARE(read.wayland, WaylandAnswer::NotOffered);
            // Qt takes its options with one dash or two, so both spellings must count as the
            // user's choice.
            QVERIFY(offer({"igra", "-platform", "xcb"}).userChose);
            QVERIFY(offer({"igra", "--platform", "xcb"}).userChose);
        }
        {
            // WAYLAND_DISPLAY names a socket that doesn't exist. DISPLAY is unset too, so the X11
            // offer can come only from the -display argument.
            const ScopedEnvironment env{{"XDG_RUNTIME_DIR", dir},
                                        {"WAYLAND_DISPLAY", "no-such"},
                                        {"WAYLAND_SOCKET", std::nullopt},
                                        {"DISPLAY", std::nullopt},
                                        {"QT_QPA_PLATFORM", std::nullopt}};
            const DisplayOffer read = offer({"igra", "-display", ":3"});
            QVERIFY(read.x11Offered);
            QCOMPARE(read.wayland, WaylandAnswer::Unreachable);
        }
        {
            // Connecting works here but no reply comes. After the time limit the result is the
            // same as for a missing socket.
            const ScopedEnvironment env{{"XDG_RUNTIME_DIR", dir},
                                        {"WAYLAND_DISPLAY", "silent"},
                                        {"WAYLAND_SOCKET", std::nullopt},
                                        {"QT_QPA_PLATFORM", std::nullopt}};
            QCOMPARE(offer({"igra"}).wayland, WaylandAnswer::Unreachable);
        }
        {
            // With both variables set, the handed-over socket decides: the result is Unknown and
            // not the Unreachable that the name beside it gave above.
            const ScopedEnvironment env{{"WAYLAND_DISPLAY", "silent"},
                                        {"WAYLAND_SOCKET", "9"},
                                        {"QT_QPA_PLATFORM", std::nullopt}};
            QCOMPARE(offer({"igra"}).wayland, WaylandAnswer::Unknown);
        }
        {
            const ScopedEnvironment env{{"WAYLAND_DISPLAY", "silent"}, {"QT_QPA_PLATFORM", "xcb"}};
            const DisplayOffer read = offer({"igra"});
            QVERIFY(read.userChose);
            QCOMPARE(read.wayland, WaylandAnswer::NotOffered); // not even asked
        }
    }

    // Setting the variable is confined to the ScopedPlatform's lifetime, so programs started later
    // don't inherit the choice. The outer ScopedEnvironment makes the test start from an unset
    // variable, whatever platform the tests themselves run on.
    void platformIsSetForStartUpOnly() {
        const ScopedEnvironment env{{"QT_QPA_PLATFORM", std::nullopt}};
        {
            const classic::ScopedPlatform platform("xcb;wayland");
            QCOMPARE(qgetenv("QT_QPA_PLATFORM"), QByteArray("xcb;wayland"));
        }
        QVERIFY(!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"));
        {
            const classic::ScopedPlatform platform("");
            QVERIFY(!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"));
        }
    }

    void busAddressOnlyWhereThereIsNoBus() {
        QTemporaryDir withBus;
        QTemporaryDir withoutBus;
        // A listening socket named "bus" in the runtime directory stands for a running session
        // bus; the second directory has none.
        const SilentServer bus(withBus.filePath("bus"));
        QVERIFY(bus.Listening());
        struct Case {
            // The bus address before the call, the runtime directory, and the address expected
            // afterwards; nullopt means that the variable is unset.
            std::optional<QByteArray> address;
            QByteArray runtime;
            std::optional<QByteArray> expected;
        };
        const std::array cases{
            Case{"unix:path=/run/user/1000/bus", withoutBus.path().toLocal8Bit(),
                 "unix:path=/run/user/1000/bus"},
            Case{std::nullopt, withBus.path().toLocal8Bit(), std::nullopt},
            Case{std::nullopt, withoutBus.path().toLocal8Bit(), "disabled:"},
            Case{"", withoutBus.path().toLocal8Bit(), "disabled:"},
        };
        for (const Case& c : cases) {
            const ScopedEnvironment env{{"DBUS_SESSION_BUS_ADDRESS", c.address},
                                        {"XDG_RUNTIME_DIR", c.runtime}};
            classic::AvoidBusAutolaunch();
            // Keeps an unset variable apart from one with a value, so the second case can check
            // that nothing was set where a bus exists.
            const std::optional<QByteArray> now =
                qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS")
                    ? std::optional(qgetenv("DBUS_SESSION_BUS_ADDRESS"))
                    : std::nullopt;
            QCOMPARE(now, c.expected);
        }
    }

    void processMessagesHandlesWaitingEventsAndReturns() {
        int handled = 0;
        QObject target;
        const auto handle = [&] { ++handled; };
        for (int i = 0; i < 3; ++i) {
            // A queued call is posted as an event to the target, so the counter stays at 0 until
            // events are processed.
            QMetaObject::invokeMethod(&target, handle, Qt::QueuedConnection);
        }
        classic::Application().ProcessMessages();
        QCOMPARE(handled, 3);
        // With nothing waiting, the call must return instead of blocking for the next event, and
        // must not run the earlier ones again.
        classic::Application().ProcessMessages();
        QCOMPARE(handled, 3);
    }

    void processMessagesHandlesQueuedMouseInput() {
        Scene scene;
        // Handles what showing the window left behind, so that the next call has just the two
        // mouse events to deal with.
        classic::Application().ProcessMessages();
        // A press and a release on the hat, queued by the window system as a real mouse's are,
        // with times far from every earlier press so that they make no double-click.
        const QPointF at(200, 150);
        const QPointF global = scene.Window()->mapToGlobal(at);
        // In milliseconds; the release below follows 50 ms later.
        const ulong time = 4'000'000'000UL;
        using Input = QWindowSystemInterface;
        Input::handleMouseEvent<Input::AsynchronousDelivery>(scene.Window(), time, at, global,
                                                             Qt::LeftButton, Qt::LeftButton,
                                                             QEvent::MouseButtonPress);
        // The first button argument is the state after the event, hence none held, and the second
        // is the button that caused it.
        Input::handleMouseEvent<Input::AsynchronousDelivery>(scene.Window(), time + 50, at, global,
                                                             Qt::NoButton, Qt::LeftButton,
                                                             QEvent::MouseButtonRelease);
        // Asynchronous delivery only queues the input, so no click may have been counted yet.
        QCOMPARE(scene.clicks[1], 0);
        classic::Application().ProcessMessages();
        QCOMPARE(scene.clicks[1], 1);
    }

    // The Scene's form is constructed directly and not through CreateForm, so it isn't the main
    // form: closing it hides it, where the main form in the last test stays visible.
    void closingASecondaryFormHidesItAndLeavesTheApplication() {
        Scene scene;
        int closes = 0;
        scene.form.OnClose = [&] { ++closes; };
        scene.form.Close();
        QCOMPARE(closes, 1);
        QVERIFY(!scene.form.Showing());
        QVERIFY(!classic::Application().Terminated());
    }

    void realSleepWaitsAtLeastItsTime() {
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < 5; ++i) {
            classic::Sleep(1);
        }
        // Five sleeps of 1 ms must take 5,000,000 ns or more. There is no upper limit, as a busy
        // machine may wake the thread late.
        QVERIFY(timer.nsecsElapsed() >= 5'000'000);
    }

    void replacedSleepIsCalledInsteadAndRestored() {
        std::vector<unsigned> calls;
        {
            // From here to the end of the block, Sleep hands its milliseconds to this function and
            // doesn't wait, so the 300 ms below cost nothing.
            const classic::ScopedSleep replaced([&](unsigned ms) { calls.push_back(ms); });
            classic::Sleep(1);
            classic::Sleep(300);
            QCOMPARE(calls, (std::vector<unsigned>{1, 300}));
        }
        QVERIFY(!classic::SleepHook());
        classic::Sleep(1);
        // Still the two calls from the block, so the Sleep just made went to the real one.
        QCOMPARE(calls.size(), std::size_t{2});
    }

    void randomDrawsAreUniformBelowTheBound_data() {
        QTest::addColumn<int>("bound");
        QTest::addColumn<unsigned>("seed");
        QTest::newRow("three slots") << 3 << 1u;
        QTest::newRow("fifteen swap counts") << 15 << 86'399'999u;
        // With a bound of 1 the only possible draw is 0, so the statistic comes out as exactly 0.
        QTest::newRow("one") << 1 << 7u;
    }
    void randomDrawsAreUniformBelowTheBound() {
        QFETCH(int, bound);
        QFETCH(unsigned, seed);
        classic::MersenneSource source;
        source.Seed(seed);
        // The expected count for each value; a bound of 15 therefore takes 30,000 draws.
        const int perValue = 2000;
        std::vector<int> counts(static_cast<std::size_t>(bound));
        for (int i = 0; i < perValue * bound; ++i) {
            const int value = source.Below(bound);
            // The range is checked before the value is used as an index into the counts.
            QVERIFY(value >= 0 && value < bound);
            ++counts[static_cast<std::size_t>(value)];
        }
        // Chi-square against the uniform distribution; 3 * (bound - 1) + 30 lies far in the tail
        // (p < 1e-6 for these degrees of freedom), so a fair source practically never fails.
        double chiSquare = 0;
        for (const int count : counts) {
            // The squared distance from the expected count, divided by that count: 2040 hits
            // instead of 2000 add 40 * 40 / 2000 = 0.8.
            chiSquare += double(count - perValue) * (count - perValue) / perValue;
        }
        // The limit is 36 for a bound of 3 and 72 for 15. The seeds are fixed, so the outcome is
        // the same on each run.
        QVERIFY2(chiSquare < 3.0 * (bound - 1) + 30, qPrintable(QString::number(chiSquare)));
    }

    void sameSeedSameDraws() {
        // Two separate sources, drawn from in turn, so state shared between them would show as a
        // difference.
        classic::MersenneSource a;
        classic::MersenneSource b;
        a.Seed(12345);
        b.Seed(12345);
        for (int i = 0; i < 100; ++i) {
            QCOMPARE(a.Below(29), b.Below(29));
        }
    }

    // These numbers pin the exact sequence for each seed. A different generator, or a different
    // way of bringing its values below the bound, fails here even if its draws are just as
    // uniform.
    void fixedSeedsGiveFixedDraws_data() {
        QTest::addColumn<unsigned>("seed");
        QTest::addColumn<int>("bound"); // 0: a deal, a swap count and ten swap pairs
        QTest::addColumn<std::vector<int>>("draws");
        QTest::newRow("seed 1, a deal and a turn")
            << 1u << 0 << std::vector<int>{1, 14, 0, 2, 1, 1, 2, 2, 2, 0, 2, 0};
        QTest::newRow("seed 20220101, a deal and a turn")
            << 20'220'101u << 0 << std::vector<int>{0, 1, 0, 0, 1, 1, 1, 0, 0, 2, 2, 1};
        QTest::newRow("last millisecond of the day, a deal and a turn")
            << 86'399'999u << 0 << std::vector<int>{0, 3, 1, 0, 2, 0, 0, 0, 0, 1, 2, 0};
        // With this bound about one 32-bit value in fourteen is rejected and drawn again.
        QTest::newRow("seed 1, a bound that rejects")
            << 1u << 1'000'000'007
            << std::vector<int>{791095838, 93770103, 491263, 550290313, 298508484, 630311759};
        // 2^32 holds four whole multiples of this bound and 294,967,268 values more; that
        // remainder is the one in fourteen.
        QTest::newRow("seed 20220101, a bound that rejects")
            << 20'220'101u << 1'000'000'007
            << std::vector<int>{286162436, 296976871, 773341825, 168198561, 556722924, 262500304};
    }
    void fixedSeedsGiveFixedDraws() {
        QFETCH(unsigned, seed);
        QFETCH(int, bound);
        QFETCH(std::vector<int>, draws);
        classic::MersenneSource source;
        // Another seed and one draw put the source in a different state first, so that the second
        // Seed has something to undo.
        source.Seed(999);
        source.Below(7); // seeding again restarts the sequence, whatever came before
        source.Seed(seed);
        std::vector<int> drawn;
        for (std::size_t i = 0; i < draws.size(); ++i) {
            // For a bound of 0 the draws run below 3, then 15, then 3 ten times, which makes the
            // twelve numbers of a row. The bounds must come in this order, as each draw moves the
            // sequence on.
            const int n = bound != 0 ? bound : i == 0 ? 3 : i == 1 ? 15 : 3;
            drawn.push_back(source.Below(n));
        }
        QCOMPARE(drawn, draws);
    }

    void randomizeSeedsWithTheTimeOfDayInMilliseconds() {
        // Stands in for the random source and notes the seeds it is given, so the test sees what
        // Randomize passes on.
        struct Recorder : classic::RandomSource {
            std::vector<std::uint32_t> seeds;
            void Seed(std::uint32_t seed) override { seeds.push_back(seed); }
            int Below(int) override { return 0; }
        } recorder;
        // Declared after the recorder, so the replacement ends before the recorder is destroyed.
        const classic::ScopedRandomSource replaced(recorder);
        const auto now = std::chrono::system_clock::now();
        const auto day = std::chrono::floor<std::chrono::days>(now);
        // The milliseconds since midnight by the system clock, which counts in UTC; the local time
        // zone plays no part.
        const auto expected =
            std::chrono::duration_cast<std::chrono::milliseconds>(now - day).count();
        classic::Randomize();
        QCOMPARE(recorder.seeds.size(), std::size_t{1});
        QVERIFY(recorder.seeds[0] < 86'400'000u);
        // Within a second of the clock read here (or just past midnight).
        const auto difference = static_cast<long long>(recorder.seeds[0]) - expected;
        // If midnight passes between the two clock reads, `expected` may be 86,399,990 and the
        // seed 5. The difference is then hugely negative, and the second condition accepts the
        // small seed.
        QVERIFY2((difference >= 0 && difference < 1000) || recorder.seeds[0] < 1000,
                 qPrintable(QString::number(difference)));
        QCOMPARE(classic::Random(0), 0);
    }

    // Last: the loop ends for good once the main form has been closed.
    void closingTheMainFormEndsTheLoopAndKeepsTheWindow() {
        // CreateForm fills in this pointer, and the form it creates here is the application's main
        // form.
        TForm* main = nullptr;
        classic::Application().CreateForm(main);
        main->SetClientSize(200, 100);
        int shows = 0;
        int closes = 0;
        bool visibleAfterClose = false;
        main->OnShow = [&] { ++shows; };
        main->OnClose = [&] { ++closes; };
        // The timer fires once Run is processing events, so the form is closed from inside the
        // loop, as a user would close it.
        QTimer::singleShot(0, [&] {
            main->Close();
            // Read right after Close and still inside the loop; closing the main form asks the
            // application to end but leaves the window on screen.
            visibleAfterClose = main->Showing();
            classic::Application().ProcessMessages(); // meeting the request only marks it
        });
        QCOMPARE(classic::Application().Run(), 0);
        // The test never calls Show itself, so this one OnShow comes from Run.
        QCOMPARE(shows, 1);
        QCOMPARE(closes, 1);
        QVERIFY(visibleAfterClose);
        // The flag stays set, which is why this test has to follow
        // closingASecondaryFormHidesItAndLeavesTheApplication, where it must be false. Qt Test
        // runs the slots in the order they are declared, so new tests belong above this one.
        QVERIFY(classic::Application().Terminated());
    }
};

int main(int argc, char* argv[]) {
    // The result is the number of failed tests, so the process exits with 0 when none failed.
    return RunInApplication<ClassicTest>(argc, argv);
}

#include "test_classic.moc"
