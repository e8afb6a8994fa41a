/*
 * Hands the command line to run_program and returns its exit code.
 */
#include "app/cli.hpp"

int main(int argc, char** argv) { return bankshot::app::run_program(argc, argv); }
