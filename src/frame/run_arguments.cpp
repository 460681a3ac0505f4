#include "frame/run_arguments.hpp"

bool is_batch_mode() { return false; }
