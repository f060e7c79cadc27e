// The game: its window with the seven controls, the four state flags and the hat motions.
#pragma once

#include "classic/Form.h"
#include "classic/Image.h"

// The game's window: three coins, three hats over them and the Start button.
class TForm1 : public classic::TForm {
public:
    // Builds the window and its controls from the form definition; the window stays hidden.
    TForm1();

    // The controls, in creation order, which is also their drawing order.
    classic::TImage ImageMoneta1{*this};
    classic::TImage ImageMoneta2{*this};
    classic::TImage ImageMoneta3{*this};
    classic::TImage ImageShapka1{*this};
    classic::TImage ImageShapka2{*this};
    classic::TImage ImageShapka3{*this};
    classic::TImage ImageStart{*this};

    // The deal: puts the coin in a random slot and sets up the board before the first drawing.
    void FormShow();
    // Closing changes nothing in the game.
    void FormClose();
    // Starts a turn: lowers the hats, shuffles them, then accepts a guess.
    void ImageStartClick();
    // A guess on hat 1: lifts hats 1, 2, 3 (only while a guess is accepted).
    void ImageShapka1Click();
    // A guess on hat 2: lifts hats 2, 1, 3 (only while a guess is accepted).
    void ImageShapka2Click();
    // A guess on hat 3: lifts hats 3, 2, 1 (only while a guess is accepted).
    void ImageShapka3Click();
};

// The game's window, through which every procedure reaches the controls.
extern TForm1* Form1;

// Whether the coin lies under the hat of slot 1, 2 or 3; exactly one is true after the deal.
extern bool HasMoneta1;
extern bool HasMoneta2;
extern bool HasMoneta3;
// Whether a hat click is taken as the guess: from the end of a shuffle to the first such click.
extern bool CanGuess;

// Waits Ticks + 1 ticks; a tick sleeps 1 ms, then handles every waiting event.
void Pause(unsigned Ticks);
// Puts the hats at their homes, lowers them over the coins, then hides the coins.
void LowerShapki();
// The hats of slots 1 and 2 trade places on screen, and so do those slots' flags.
void SwapShapka12();
// The hats of slots 2 and 3 trade places on screen, and so do those slots' flags.
void SwapShapka23();
// The hats of slots 1 and 3 trade places on screen, and so do those slots' flags.
void SwapShapka13();
// Raises hat 1 off its coin, to 10 pixels above its home.
void LiftShapka1();
// Raises hat 2 off its coin, to 10 pixels above its home.
void LiftShapka2();
// Raises hat 3 off its coin, to 10 pixels above its home.
void LiftShapka3();
