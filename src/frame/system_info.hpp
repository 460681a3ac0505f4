#pragma once
// System information of the banner's information block: who runs the
// program and where. Each value is fetched once per process, on first use,
// and kept; nothing else depends on it.
//
//  - user_id: the login user name (a single blank when there is none);
//  - account_name: always blank;
//  - computer_name: the host name (a single blank when there is none);
//  - processor_type: a processor type number in decimal ("8664" on x86-64,
//    "0" for a machine outside the table);
//  - os_version: "Linux <major>.<minor> [<patch>]" from the kernel release;
//  - host_number: a number made of four bytes of a network interface's
//    hardware address, or today's year and month (YYYYMM) without one;
//  - user_and_account and installation_info: what the banner asks for.
//
// Fields are blank-padded texts: a getter copies its value into the
// caller's field, cut or padded to the field's length.
//
// The raw facts come from a system_source: the machine's own (the Linux
// layer, linux_system.hpp) unless a test installs fixed ones.

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "frame/system_source.hpp"

// Replaces the source and forgets every value fetched so far.
void set_system_source(system_source source);
const system_source& current_system_source();

// Today as YYYYMMDD by the source's clock, blank-padded or cut to the field.
void current_date(std::string& field);

// The banner's user id and account, and whether the run is unattended.
void user_and_account(std::string& user, std::string& account, bool& batch);
// Installation text (a blank and the computer name), processor type text,
// operating-system text and host number.
void installation_info(std::string& installation, std::string& processor, std::string& os_text,
                       std::int32_t& host);

void user_id(std::string& field);
void account_name(std::string& field);
void computer_name(std::string& field);
void processor_type(std::string& field);
void os_version(std::string& field);
std::int32_t host_number();

// Operating-system access: each text is cut to capacity characters.
std::string get_user_name_text(std::size_t capacity);
std::string get_account_text(std::size_t capacity);
std::string get_computer_name_text(std::size_t capacity);
std::string get_processor_type_text(std::size_t capacity);
std::string get_os_version_text(std::size_t capacity);

// The number of one interface's hardware address a0..a5:
// a3 a2 a5 a4 from the high byte down, with bit 31 cleared.
std::int32_t adapter_address_number(const std::array<std::uint8_t, 6>& address);

// The host number of the interfaces in order. accepted is a list of numbers
// ended by -1: with entries, the first interface whose number is in it ends
// the search; without, the last interface decides. A result of 0 or less
// with a positive number seen before gives minus the first positive number.
std::int32_t get_adapter_host_number(std::span<const std::int32_t> accepted);
