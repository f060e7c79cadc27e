// Igra: starts the application, creates the game's window and runs the event loop.
#include "Identity.h"
#include "Unit1.h"
#include "classic/Application.h"

int main(int argc, char* argv[]) {
    classic::TApplication application(argc, argv);
    application.Initialize();
    application.SetTitle("Igra");
    application.SetIdentity(kApplicationId, kVersion);
    application.CreateForm(Form1);
    return application.Run();
}
