#include "entry.hpp"

int main(int argc, char** argv) { return velmora::entry_point(argc, argv); }
