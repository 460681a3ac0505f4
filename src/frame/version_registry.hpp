#pragma once
// Version texts of named modules.
//
// A module registers a procedure under its name; GETVRS asks it for six
// version texts (p, s, v, i, r, d of 20, 255, 20, 20, 100 and 20
// characters) and hands back the one a letter selects. This program
// registers none, so every question is answered with blanks.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

// Fills the six texts in place; each arrives blank with its width as length.
using version_procedure =
    std::function<void(std::string& p, std::string& s, std::string& v, std::string& i, std::string& r, std::string& d)>;

struct registered_procedure {
  std::string name;
  int flag = 0;  // 1: the name also matches without regard to case
  version_procedure procedure;
};

// Puts a procedure at the head of the registry.
void register_procedure(std::string name, int flag, version_procedure procedure);

// result := the text that the first character of letter selects ("P", "S",
// "V", "I", "R", "D"), cut or blank-padded; another letter gives
// "Error in GETVRS".
void GETVRS(std::string_view module_name, std::string_view letter, std::string& result);
// The six texts of the module (blanks without a registered procedure).
void getvrs_fetch(std::string_view module_name, std::string& p, std::string& s, std::string& v, std::string& i,
                  std::string& r, std::string& d);
// Mode 1 reads the status of the last lookup (0 a procedure was called, 1
// none was found) into value, mode 2 sets it from value.
void getvrs_status(int mode, int& value);

// procedure: the module's, or null; status 0 found, 1 not, -99 out of memory.
void lookup_procedure_by_name(std::string_view module_name, const version_procedure*& procedure, int& status);
const version_procedure* registered_procedure_address(std::string_view name);
// The first entry from the head whose name equals name, or, for an entry of
// flag 1, whose name equals it in upper case (both cut to 95 characters).
const registered_procedure* find_registered_procedure(std::string_view name);
void invoke_registered_procedure(const version_procedure* procedure, std::string& p, std::string& s, std::string& v,
                                 std::string& i, std::string& r, std::string& d);

// Test support: an empty registry and status 0.
void reset_version_registry_for_testing();
