#!/usr/bin/env bash
# Installs what is missing, builds the four programs, and runs the demonstration.
#   bash scripts/run.sh            semaphore build, picture display
#   bash scripts/run.sh -t         text display
#   TOVRA_PROGRAM=tovra_buzones bash scripts/run.sh    the mailbox build
#   TOVRA_PROGRAM=tovra_ingenuo bash scripts/run.sh    the table that deadlocks
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
install_missing run
build_programs
# The program finds its pictures itself, wherever it is started from.
exec "$BUILD/app/${TOVRA_PROGRAM:-tovra_semaforos}" "$@"
