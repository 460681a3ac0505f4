// Translation unit that keeps the driver/state library non-empty until its modules land.
namespace kepli_driver_state_anchor { int anchor = 0; }
