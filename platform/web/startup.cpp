// The run-time start-up in a browser: as platform/startup.cpp, and then tells the page the exit
// code, since a program suspended by Asyncify returns from main long after the page called it.
#include "platform/run_win_main.h"
#include "platform/web/browser.h"
#include "platform/win32.h"

int main(int argc, char** argv) {
    int code = layer::RunWinMain(argc, argv);
    web::Ended(code);
    return code;
}
