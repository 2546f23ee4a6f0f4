// The program's two ways out of a step: a failure that no step handles itself
// (caught once, by the front end's error trap) and the orderly end of the run.
// Every layer throws these; only the front end catches them.
#pragma once

namespace pixform {

// Any failure that ends the run with "Unexpected error, Sorry!".
struct Failure {
    const char* what;
};

// Thrown by end_program; the front end turns it into exit status 0.
struct ProgramEnd {};

[[noreturn]] inline void fail(const char* what) { throw Failure{what}; }

// The one way to stop: open files close as the stack unwinds, the front end
// flushes the console and the process exits with status 0.
[[noreturn]] inline void end_program() { throw ProgramEnd{}; }

}  // namespace pixform
