/*
 * Hands the command line to program_entry_point and exits with its status.
 */
#include "entry.hpp"

int main(int argc, char** argv) { return velmora::program_entry_point(argc, argv); }
