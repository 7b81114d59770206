#!/bin/sh
# Nemo's action hands over the selection as file URIs, one an argument; Chronak takes paths.
# Each URI becomes its path again, byte for byte; one that names no local file is passed over,
# and one that is not a well-formed file URI ends the start before anything is handed on.
set -eu
for uri do
    shift
    case $uri in
        file:///*) rest=${uri#file://} ;;
        *) continue ;;
    esac
    # Only what a URI's path may hold: no quote or backslash that printf below could read, and
    # every % begins an escape of one byte.
    case $rest in
        *[!A-Za-z0-9._~!\$\&\'\(\)*+,\;=:@/%-]*) echo "chronak-nemo-action: no file URI: $uri" >&2; exit 2 ;;
    esac
    format=
    while :; do
        case $rest in
            *%*) ;;
            *) break ;;
        esac
        format=$format${rest%%\%*}
        rest=${rest#*%}
        hex=${rest%"${rest#??}"}
        case $hex in
            00) echo "chronak-nemo-action: no file URI: $uri" >&2; exit 2 ;;
            [0-9A-Fa-f][0-9A-Fa-f]) ;;
            *) echo "chronak-nemo-action: no file URI: $uri" >&2; exit 2 ;;
        esac
        byte=$((0x$hex))
        format=$format\\$((byte / 64))$((byte / 8 % 8))$((byte % 8))
        rest=${rest#??}
    done
    # The dot keeps line breaks at the end of a name, which the substitution would drop.
    path=$(printf "$format$rest.")
    set -- "$@" "${path%.}"
done
exec Chronak "$@"
