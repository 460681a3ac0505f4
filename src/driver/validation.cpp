#include "driver/validation.hpp"

// Placeholder until the validation rules land: accepts every configuration.
void validate_input(int /*unit*/) {}
