/*
 * Turns an I/O error number into text of a requested length. The number is laid out in six columns
 * by layout::I, the same shape that opens each table entry, so a linear search by string
 * comparison finds the entry without parsing anything. A number with no entry falls through to a
 * general message that carries it. Nothing is kept between calls.
 */
#include "frame/io_errors.hpp"

#include <array>
#include <string_view>

#include "frame/fixed_text.hpp"
#include "frame/layout.hpp"

namespace {

// Searched in this order; the first six characters are the key.
constexpr std::array<std::string_view, 56> error_table = {
    "    21:DUPLICATE FILE SPECIFICATIONS",
    "    22:INPUT RECORD TOO LONG",
    "    23:BACKSPACE ERROR",
    "    24:END-OF-FILE DURING READ",
    "    25:RECORD NUMBER OUTSIDE RANGE",
    "    26:OPEN OR DEFINE FILE REQUIRED",
    "    27:TOO MANY RECORDS IN I/O STATEMEMT",
    "    28:CLOSE ERROR",
    "    29:FILE NOT FOUND",
    "    30:OPEN FAILURE",
    "    31:MIXED FILE ACCESS MODE",
    "    32:INVALID LOGICAL UNIT NUMBER",
    "    33:ENDFILE ERROR",
    "    34:UNIT ALREADY OPEN",
    "    35:SEGMENTED RECORD FORMAT ERROR",
    "    36:ATTEMPT TO ACCESS NON-EXISTENT RECORD",
    "    37:INCONSISTENT RECORD LENGTH",
    "    38:ERROR DURING WRITE",
    "    39:ERROR DURING READ",
    "    40:RECURSIVE I/O OPERATION",
    "    41:INSUFFICIENT VIRTUAL MEMORY",
    "    42:NO SUCH DEVICE",
    "    43:FILE NAME SPECIFICATION ERROR",
    "    44:INCONSISTENT RECORD TYPE",
    "    45:KEYWORD VALUE ERROR IN OPEN STATEMENT",
    "    46:INCONSISTENT OPEN/CLOSE PARAMETERS",
    "    47:WRITE TO READONLY FILE",
    "    48:INVALID ARGUMENT TO I/O RUN-TIME LIBRARY",
    "    49:INVALID KEY SPECIFICATION",
    "    50:INCONSISTENT KEY CHANGE OR DUPLICATE KEY",
    "    51:INCONSISTENT FILE ORGANIZATION",
    "    52:SPECIFIED RECORD LOCKED",
    "    53:NO CURRENT RECORD",
    "    54:REWRITE ERROR",
    "    55:DELETE ERROR",
    "    56:UNLOCK ERROR",
    "    57:FIND ERROR",
    "    59:LIST-DIRECTED I/O SYNTAX ERROR",
    "    60:INFINITE FORMAT LOOP",
    "    61:FORMAT/VARIABLE-TYPE MISMATCH",
    "    62:SYNTAX ERROR IN FORMAT",
    "    63:OUTPUT CONVERSION ERROR",
    "    64:INPUT CONVERSION ERROR",
    "    66:OUTPUT STATEMENT OVERFLOWS RECORD",
    "    67:INPUT STATEMENT REQUIRES TOO MUCH DATA",
    "    68:VARIABLE FORMAT EXPRESSION VALUE ERROR",
    "   600:ACCESS NOT ALLOWED",
    "   601:FILE ALREADY EXISTS",
    "   602:FILE NOT FOUND",
    "   603:TOO MANY OPEN FILES",
    "   605:ILLEGAL STRUCTURE FOR UNFORMATTED FILE",
    "   607:FILE READ-ONLY OR LOCKED AGAINST WRITING",
    "   608:NO SPACE LEFT ON DEVICE",
    "   612:FILE NOT OPEN FOR READING OR FILE LOCKED",
    "   613:END OF FILE ENCOUNTERED",
    "   616:INVALID NUMBER IN INPUT",
};

}  // namespace

std::string io_error_text(int status, std::size_t length) {
  // Status 29 becomes four blanks and "29", as in its entry. A number needing more than six
  // columns becomes six asterisks, which match no entry and appear in the general message instead
  // of the number.
  const std::string key = layout::I(status, 6);
  for (std::string_view entry : error_table)
    if (entry.substr(0, 6) == key) return text::fit(entry, length);
  std::string message = text::fit("OPERATING SYSTEM MESSAGE NO.:", length);
  // The fixed text has 29 characters, so offset 30 leaves one blank before the number. Under a
  // length of 36 the number is left out: replacing there would lengthen the message or, below 30,
  // throw.
  if (length >= 36) message.replace(30, 6, key);
  return message;
}
