// Translation unit that keeps the numerics library non-empty until its modules land.
namespace kepli_numerics_anchor { int anchor = 0; }
