# bash completion for quaverly-cli

_quaverly_cli()
{
    local cur prev words cword
    _init_completion || return

    local commands="convert play probe job batch tags"
    local command="" i
    for ((i = 1; i < cword; i++)); do
        case ${words[i]} in
            --loglevel) ((i++)) ;;
            -*) ;;
            *) command=${words[i]}; break ;;
        esac
    done

    case $prev in
        --loglevel)
            COMPREPLY=($(compgen -W "quiet panic fatal error warning info verbose debug" -- "$cur"))
            return ;;
        --outdir)
            _filedir -d
            return ;;
        --repeat)
            COMPREPLY=($(compgen -W "none stop loop pause rewind" -- "$cur"))
            return ;;
        --mix)
            COMPREPLY=($(compgen -W "break repeat silence" -- "$cur"))
            return ;;
        --replaygain)
            COMPREPLY=($(compgen -W "track album off" -- "$cur"))
            return ;;
        --if-exists)
            COMPREPLY=($(compgen -W "number replace skip" -- "$cur"))
            return ;;
        -i | -o | --files-from)
            _filedir
            return ;;
        --profile | --bitrate | --rate | --channels | --volume | -j | --start | --duration | \
            --seek-at | --ext | --encoding | -I | -O | --title | --artist | --album | --genre | --year | \
            --track | --tags-from | --normalize | --pattern)
            return ;;
    esac

    if [[ -z $command ]]; then
        if [[ $cur == -* ]]; then
            COMPREPLY=($(compgen -W "--help --version --loglevel" -- "$cur"))
        else
            COMPREPLY=($(compgen -W "$commands" -- "$cur"))
        fi
        return
    fi

    local options
    case $command in
        convert) options="--profile --list-profiles --bitrate --rate --channels --volume --outdir -j --join --mix --tags-from --replaygain --normalize --whole --encoding --pattern --keep-structure --if-exists --files-from --null --help" ;;
        play) options="--start --duration --repeat --volume --seek-at --help" ;;
        probe) options="--encoding --help" ;;
        job) options="-i -I -o -O --help" ;;
        batch) options="-I -O --ext --outdir -j --help" ;;
        tags) options="--title --artist --album --genre --year --track --help" ;;
    esac
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
    else
        _filedir
    fi
} &&
    complete -F _quaverly_cli quaverly-cli
