#pragma once
// The one Qt application object of a test program, made on first use.
#include <QCoreApplication>

template <class App = QCoreApplication>
App& testApp()
{
    static int argc = 1;
    static char name[] = "qor-test";
    static char* argv[] = {name, nullptr};
    // Never destroyed: tearing it down after the test run races Qt's own exit clean-up.
    static App* a = new App(argc, argv);
    return *a;
}
