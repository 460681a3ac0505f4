// Translation unit that keeps the output library non-empty until its modules land.
namespace kepli_output_anchor { int anchor = 0; }
