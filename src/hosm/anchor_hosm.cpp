// Translation unit that keeps the hosm library non-empty until its modules land.
namespace kepli_hosm_anchor { int anchor = 0; }
