// Translation unit that keeps the models library non-empty until its modules land.
namespace kepli_models_anchor { int anchor = 0; }
