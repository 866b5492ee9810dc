/*
 * Hands the command line to repl_entry_point and exits with its status.
 */
#include "entry.hpp"

int main(int argc, char** argv) { return velmora::repl_entry_point(argc, argv); }
