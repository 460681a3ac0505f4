// Translation unit that keeps the driver library non-empty until its modules land.
namespace kepli_driver_anchor { int anchor = 0; }
