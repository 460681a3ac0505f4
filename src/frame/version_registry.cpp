/*
 * Keeps a process-wide list of named procedures and the status of the last request, and answers
 * requests for version texts from them. GETVRS prepares six blank texts and passes them to
 * getvrs_fetch, which looks the module up and either has its procedure fill them or blanks them.
 * The string lengths carry the field widths through the whole chain, so they must be set before
 * the call.
 */
#include "frame/version_registry.hpp"

#include <forward_list>
#include <utility>

#include "frame/fixed_text.hpp"
#include "frame/frame_text.hpp"
#include "frame/run_arguments.hpp"

namespace {

struct registry_state {
  // List nodes do not move when entries are added, so a procedure pointer from a lookup stays
  // valid until the registry is reset.
  std::forward_list<registered_procedure> entries;
  int status_word = 0;
};

registry_state& registry() {
  static registry_state r;
  return r;
}

std::string upper_cut(std::string_view name) {
  std::string s(name.substr(0, std::min<std::size_t>(name.size(), 95)));
  upper_case(s, static_cast<int>(s.size()));
  return s;
}

}  // namespace

void register_procedure(std::string name, int flag, version_procedure procedure) {
  registry().entries.push_front({std::move(name), flag, std::move(procedure)});
}

void GETVRS(std::string_view module_name, std::string_view letter, std::string& result) {
  std::string p(20, ' '), s(255, ' '), v(20, ' '), i(20, ' '), r(100, ' '), d(20, ' ');
  // Runs before the letter is examined, so even an unknown or empty letter calls the procedure and
  // changes the status.
  getvrs_fetch(module_name, p, s, v, i, r, d);
  std::string_view chosen = "Error in GETVRS";
  switch (letter.empty() ? '\0' : letter[0]) {
    case 'P': chosen = p; break;
    case 'S': chosen = s; break;
    case 'V': chosen = v; break;
    case 'I': chosen = i; break;
    case 'R': chosen = r; break;
    case 'D': chosen = d; break;
    default: break;
  }
  result = text::fit(chosen, result.size());
}

void getvrs_fetch(std::string_view module_name, std::string& p, std::string& s, std::string& v, std::string& i,
                  std::string& r, std::string& d) {
  const version_procedure* procedure = nullptr;
  int status = 0;
  lookup_procedure_by_name(module_name, procedure, status);
  if (status == 0) {
    invoke_registered_procedure(procedure, p, s, v, i, r, d);
    return;
  }
  // Status 1 and -99 of the lookup both end up as 1 here. It is a variable because getvrs_status
  // takes its value by reference in both modes.
  int not_found = 1;
  getvrs_status(2, not_found);
  for (std::string* field : {&p, &s, &v, &i, &r, &d}) field->assign(field->size(), ' ');
}

void getvrs_status(int mode, int& value) {
  if (mode == 1) value = registry().status_word;
  else if (mode == 2) registry().status_word = value;
}

void lookup_procedure_by_name(std::string_view module_name, const version_procedure*& procedure, int& status) {
  const std::optional<std::string> copy = padded_to_terminated(module_name);
  if (!copy) {
    procedure = nullptr;
    status = -99;
    return;
  }
  procedure = registered_procedure_address(*copy);
  status = procedure ? 0 : 1;
}

const version_procedure* registered_procedure_address(std::string_view name) {
  const registered_procedure* entry = find_registered_procedure(name);
  return entry ? &entry->procedure : nullptr;
}

const registered_procedure* find_registered_procedure(std::string_view name) {
  for (const registered_procedure& entry : registry().entries) {
    if (entry.name == name) return &entry;
    // Both tests run on one entry before the next is tried, so a newer "abc" with flag 1 wins over
    // an older exact "ABC". The 95-character cut applies to this test only.
    if (entry.flag == 1 && upper_cut(entry.name) == upper_cut(name)) return &entry;
  }
  return nullptr;
}

void invoke_registered_procedure(const version_procedure* procedure, std::string& p, std::string& s, std::string& v,
                                 std::string& i, std::string& r, std::string& d) {
  // An empty std::function would throw when called, so it is treated like a null pointer; the
  // texts stay as they came.
  if (procedure == nullptr || !*procedure) {
    registry().status_word = 1;
    return;
  }
  const std::size_t widths[] = {p.size(), s.size(), v.size(), i.size(), r.size(), d.size()};
  (*procedure)(p, s, v, i, r, d);
  // The texts keep their widths whatever the procedure did to them.
  std::string* fields[] = {&p, &s, &v, &i, &r, &d};
  for (std::size_t k = 0; k < 6; ++k) *fields[k] = text::fit(*fields[k], widths[k]);
  registry().status_word = 0;
}

void reset_version_registry_for_testing() { registry() = registry_state{}; }
