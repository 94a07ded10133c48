// Test double of the virtual PC's front-end side.
#pragma once

#include <cstdint>

uint8_t *fake_frame();
void fake_set_dac(const uint8_t dac[768]);
