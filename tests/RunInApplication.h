// Runs a Qt Test class inside the program's own application object, as the game runs.
#pragma once

#include "classic/Application.h"

#include <QTest>

// Creates and initialises the application object, then runs every test function of Test.
template <class Test> int RunInApplication(int argc, char* argv[]) {
    classic::TApplication application(argc, argv);
    application.Initialize();
    Test test;
    return QTest::qExec(&test, argc, argv);
}
