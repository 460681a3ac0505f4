// Translation unit that keeps the kinematics library non-empty until its modules land.
namespace kepli_kinematics_anchor { int anchor = 0; }
