#include "settings.h"

int main(int argc, char **argv) {
    if (read_option(argc, argv)) return 0;
    return 0;
}
