# The bash completion scripts, driven as bash does at a Tab: COMP_WORDS and COMP_CWORD
# set, the completion function called, COMPREPLY read back.
# Usage: bash --norc completion-test.sh COMPLETION_DIR BIN_DIR
set -u
completions=$1
PATH=$(cd "$2" && pwd):$PATH

# bash-completion's own helpers when installed, else the one the scripts use.
if [[ -r /usr/share/bash-completion/bash_completion ]]; then
    . /usr/share/bash-completion/bash_completion
else
    _init_completion()
    {
        words=("${COMP_WORDS[@]}")
        cword=$COMP_CWORD
        cur=${words[cword]}
        prev=${words[cword - 1]-}
    }
fi
. "$completions/qorctl"
. "$completions/qorsim"

failures=0
work=$(mktemp -d)
ports=$(mktemp -d)
trap 'rm -rf "$work" "$ports"' EXIT
cd "$work" || exit 1
mkdir sets
touch presets.qor card.qsm one.qsp config.tlq notes.txt doc.json update.s19
export QOR_PORT_DIR=$ports
touch "$ports/COM7"

# complete LINE: COMPREPLY for the last word of LINE ("" after a trailing space).
complete_line()
{
    local line=$1
    read -ra COMP_WORDS <<<"$line"
    [[ $line == *' ' ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE=$line
    COMP_POINT=${#line}
    COMPREPLY=()
    local fn
    case ${COMP_WORDS[0]} in
    qorctl) fn=_qorctl ;;
    qorsim) fn=_qorsim ;;
    esac
    "$fn" "${COMP_WORDS[0]}" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}" 2>/dev/null
    printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ' | sed 's/ $//'
}

# expect LINE EXACT: the offers, sorted, are exactly EXACT.
expect()
{
    local got
    got=$(complete_line "$1")
    if [[ $got != "$2" ]]; then
        echo "FAIL: '$1' offers '$got', expected '$2'"
        ((failures++))
    fi
}

# offers LINE WORD...: each WORD is among the offers; "!WORD" is not.
offers()
{
    local line=$1 got word
    shift
    got=" $(complete_line "$line") "
    for word; do
        if [[ $word == !* ]]; then
            [[ $got != *" ${word#!} "* ]] && continue
        else
            [[ $got == *" $word "* ]] && continue
        fi
        echo "FAIL: '$line' offers '$got', expected $word"
        ((failures++))
    done
}

# Commands and options.
expect 'qorctl rec' 'recall'
expect 'qorctl rest' 'restore restore-card'
expect 'qorctl -q con' 'config-read config-show config-write'
offers 'qorctl ' backup recall serve status help '!-q'
offers 'qorctl -' -com -q --help --version '!recall'
expect 'qorctl help reca' 'recall'
expect 'qorctl help recall ' ''
expect 'qorctl backup --' '--force --help'
expect 'qorctl serve --' '--help --http --listen --token-file --unit'
expect 'qorctl firmware --c' '--check'
# Ports.
offers 'qorctl -com ' COM1 COM4 COM7 tcp://
expect 'qorctl -com /dev/nothing-here' ''
expect 'qorctl -com COM7 rec' 'recall'
# Preset numbers and card letters.
offers 'qorctl recall ' 1 12 100 A B C '!101' '!0'
expect 'qorctl recall 9' '9 90 91 92 93 94 95 96 97 98 99'
expect 'qorctl -com 3 recall ' "$(printf '%s\n' {1..100} A B C | sort | tr '\n' ' ' | sed 's/ $//')"
# Files by their ending, and folders.
expect 'qorctl backup ' 'card.qsm presets.qor sets'
expect 'qorctl backup --force ' 'card.qsm presets.qor sets'
expect 'qorctl restore ' 'presets.qor sets'
expect 'qorctl restore-card ' 'card.qsm sets'
expect 'qorctl config-write ' 'config.tlq sets'
expect 'qorctl import ' 'doc.json sets'
expect 'qorctl import doc.json ' 'card.qsm one.qsp presets.qor sets'
offers 'qorctl firmware ' update.s19 notes.txt
offers 'qorctl show presets.qor ' 1 100 A
offers 'qorctl show presets.qor 3 ' 4 '!presets.qor'
expect 'qorctl status ' ''
expect 'qorctl serve --token-file no' 'notes.txt'
# qorsim.
expect 'qorsim --sil' '--silent --silent-after'
offers 'qorsim --' --port --firmware --refuse --no-card --keep-on-prepare --help --version '!--help-man,'
expect 'qorsim --load no' 'notes.txt'
expect 'qorsim --port-dir s' 'sets'
expect 'qorsim --firmware ' '2.16'
expect 'qorsim --silent-after ' ''

echo "$failures failures"
((failures == 0))
