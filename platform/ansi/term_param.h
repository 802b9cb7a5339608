// Terminfo string capabilities with their parameters filled in, as tiparm
// does, without linking a terminal library: the screen writer works from
// plain strings that the caller took from terminfo.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace pc_ansi {

// Evaluates a terminfo parameterised string (%p1 %d %i %? %t %e %; and the
// rest of the stack language) with integer parameters; padding ($<5>) is
// dropped, since the bytes go straight to the terminal without tputs. A
// malformed string gives what was produced before the fault.
std::string TermParam(std::string_view capability, std::initializer_list<int> parameters = {});

}  // namespace pc_ansi
