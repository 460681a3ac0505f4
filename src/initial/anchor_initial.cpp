// Translation unit that keeps the initial library non-empty until its modules land.
namespace kepli_initial_anchor { int anchor = 0; }
