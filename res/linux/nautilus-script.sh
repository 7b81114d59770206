#!/bin/sh
# Nautilus starts its scripts with the selected files and folders as arguments; Chronak takes
# them as the run's selection.
exec Chronak "$@"
