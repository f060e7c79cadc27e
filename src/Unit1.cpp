// The game: the form definition, the deal, the turn's handlers and the hat motions.
#include "Unit1.h"

#include "classic/Application.h"
#include "classic/Random.h"
#include "classic/Sleep.h"

#include <array>
#include <cstdint>

using classic::TImage;

TForm1* Form1 = nullptr;
bool HasMoneta1 = false;
bool HasMoneta2 = false;
bool HasMoneta3 = false;
bool CanGuess = false;

namespace {

// A control of the form, named by its member.
using ImageField = TImage TForm1::*;

// One line of the form definition: where a control starts, what it shows, what a click does.
struct ControlDefinition {
    ImageField field;
    int left;
    int top;
    const char* picture;
    bool transparent;
    void (TForm1::*onClick)();
};

// The seven controls in creation order. The hats' positions are design positions only:
// the deal puts them at their homes before the window is first drawn.
const std::array<ControlDefinition, 7> formDefinition{{
    {&TForm1::ImageMoneta1, 78, 166, "coin.png", false, nullptr},
    {&TForm1::ImageMoneta2, 280, 130, "coin.png", false, nullptr},
    {&TForm1::ImageMoneta3, 480, 170, "coin.png", false, nullptr},
    {&TForm1::ImageShapka1, 24, 34, "hat.png", true, &TForm1::ImageShapka1Click},
    {&TForm1::ImageShapka2, 224, 24, "hat.png", true, &TForm1::ImageShapka2Click},
    {&TForm1::ImageShapka3, 440, 30, "hat.png", true, &TForm1::ImageShapka3Click},
    {&TForm1::ImageStart, 260, 308, "start.png", false, &TForm1::ImageStartClick},
}};

// Every vertical step of a motion, in pixels.
constexpr int step = 10;

// A slot: its coin (which never moves), its hat and its flag.
struct Slot {
    TImage& moneta;
    TImage& shapka;
    bool& hasMoneta;
};

// Slot 1, 2 or 3.
Slot SlotOf(int number) {
    switch (number) {
    case 1:
        return {Form1->ImageMoneta1, Form1->ImageShapka1, HasMoneta1};
    case 2:
        return {Form1->ImageMoneta2, Form1->ImageShapka2, HasMoneta2};
    default:
        return {Form1->ImageMoneta3, Form1->ImageShapka3, HasMoneta3};
    }
}

// Puts a slot's hat at its home: centred over the coin, lower edge 25 pixels above it.
void PutHome(const Slot& slot) {
    slot.shapka.SetTop(slot.moneta.Top() - slot.shapka.Height() - 25);
    slot.shapka.SetLeft(slot.moneta.Left() + slot.moneta.Width() / 2 - slot.shapka.Width() / 2);
}

// For slot 1, then 2, then 3: puts the hat at its home and shows it.
void ShowHatsAtHome() {
    for (int number = 1; number <= 3; ++number) {
        const Slot slot = SlotOf(number);
        PutHome(slot);
        slot.shapka.SetVisible(true);
    }
}

// Raises a slot's hat in steps until it is 35 pixels above its coin's top, less its height.
void Lift(const Slot& slot) {
    const int target = slot.moneta.Top() - slot.shapka.Height() - 35;
    while (slot.shapka.Top() > target) {
        slot.shapka.SetTop(slot.shapka.Top() - step);
        Pause(10);
    }
}

// The hats of left slot a and right slot b cross in ten straight steps, each moving a tenth
// of their distance sideways per step; in the first five steps hat a's top changes by dropA
// and hat b's by dropB, in the last five by the opposite. Then both jump back to their own
// slots. The flags are exchanged first, so the coin travels with its hat.
void Swap(const Slot& a, const Slot& b, int dropA, int dropB) {
    std::swap(a.hasMoneta, b.hasMoneta);
    const int leftA = a.shapka.Left();
    const int topA = a.shapka.Top();
    const int leftB = b.shapka.Left();
    const int topB = b.shapka.Top();
    const int d = (leftB - leftA) / 10;
    for (const int half : {1, -1}) {
        for (int i = 0; i < 5; ++i) {
            b.shapka.SetLeft(b.shapka.Left() - d);
            b.shapka.SetTop(b.shapka.Top() + half * dropB);
            a.shapka.SetLeft(a.shapka.Left() + d);
            a.shapka.SetTop(a.shapka.Top() + half * dropA);
            Pause(5);
        }
    }
    a.shapka.SetLeft(leftA);
    b.shapka.SetLeft(leftB);
    a.shapka.SetTop(topA);
    b.shapka.SetTop(topB);
}

// A guess: when one is accepted, lifts the three hats in the given order with a pause between
// lifts, then brings back the Start button.
void Reveal(const std::array<void (*)(), 3>& order) {
    if (!CanGuess) {
        return;
    }
    CanGuess = false;
    order[0]();
    Pause(300);
    order[1]();
    Pause(300);
    order[2]();
    Form1->ImageStart.SetVisible(true);
    classic::Application().ProcessMessages();
}

} // namespace

TForm1::TForm1() {
    SetCaption("Игра Зорбина");
    SetClientSize(656, 347);
    SetColor(classic::clWhite);
    OnShow = [this] { FormShow(); };
    OnClose = [this] { FormClose(); };
    for (const ControlDefinition& definition : formDefinition) {
        TImage& control = this->*definition.field;
        control.SetLeft(definition.left);
        control.SetTop(definition.top);
        control.SetTransparent(definition.transparent);
        control.LoadPicture(definition.picture);
        if (definition.onClick != nullptr) {
            control.OnClick = [this, handler = definition.onClick] { (this->*handler)(); };
        }
    }
}

void TForm1::FormShow() {
    classic::Randomize();
    for (TImage* control : {&ImageShapka1, &ImageShapka2, &ImageShapka3, &ImageMoneta1,
                            &ImageMoneta2, &ImageMoneta3}) {
        control->SetVisible(false);
    }
    HasMoneta1 = false;
    HasMoneta2 = false;
    HasMoneta3 = false;
    const Slot dealt = SlotOf(classic::Random(3) + 1);
    dealt.moneta.SetVisible(true);
    dealt.hasMoneta = true;
    CanGuess = false;
    ShowHatsAtHome();
    ImageStart.SetVisible(true);
}

void TForm1::FormClose() {}

void TForm1::ImageStartClick() {
    ImageStart.SetVisible(false);
    classic::Application().ProcessMessages();
    LowerShapki();
    const int swaps = classic::Random(15) + 15;
    for (int i = 0; i < swaps; ++i) {
        switch (classic::Random(3)) {
        case 0:
            SwapShapka12();
            break;
        case 1:
            SwapShapka23();
            break;
        default:
            SwapShapka13();
            break;
        }
        Pause(50);
    }
    CanGuess = true;
    for (int number = 1; number <= 3; ++number) {
        const Slot slot = SlotOf(number);
        if (slot.hasMoneta) {
            slot.moneta.SetVisible(true);
        }
    }
}

void TForm1::ImageShapka1Click() {
    Reveal({LiftShapka1, LiftShapka2, LiftShapka3});
}

void TForm1::ImageShapka2Click() {
    Reveal({LiftShapka2, LiftShapka1, LiftShapka3});
}

void TForm1::ImageShapka3Click() {
    Reveal({LiftShapka3, LiftShapka2, LiftShapka1});
}

void Pause(unsigned Ticks) {
    // A wide counter, so that even the largest Ticks ends after Ticks + 1 ticks.
    for (std::uint64_t tick = 0; tick <= Ticks; ++tick) {
        classic::Sleep(1);
        classic::Application().ProcessMessages();
    }
}

void LowerShapki() {
    ShowHatsAtHome();
    // Slot 1 decides the number of steps; the other hats move in lockstep with it.
    const Slot first = SlotOf(1);
    while (first.shapka.Top() < first.moneta.Top() - step) {
        for (int number = 1; number <= 3; ++number) {
            TImage& shapka = SlotOf(number).shapka;
            shapka.SetTop(shapka.Top() + step);
        }
        Pause(10);
    }
    for (int number = 1; number <= 3; ++number) {
        SlotOf(number).moneta.SetVisible(false);
    }
}

void SwapShapka12() {
    Swap(SlotOf(1), SlotOf(2), step, -step);
}

void SwapShapka23() {
    Swap(SlotOf(2), SlotOf(3), -step, step);
}

void SwapShapka13() {
    Swap(SlotOf(1), SlotOf(3), -step, step);
}

void LiftShapka1() {
    Lift(SlotOf(1));
}

void LiftShapka2() {
    Lift(SlotOf(2));
}

void LiftShapka3() {
    Lift(SlotOf(3));
}
