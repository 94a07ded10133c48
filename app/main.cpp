/*
 * Runs the demonstration unless the command line asked for help.
 */
#include "settings.h"
#include "startup.h"

int main(int argc, char **argv) {
    if (read_option(argc, argv)) return 0;
    run_demo();
    return 0;
}
