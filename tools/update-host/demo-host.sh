# Sourced by tools/run-demo.sh: runs the loopback update host for the demo deployment.
#
#   kvo_demo_host_start <install dir>   starts the host on a random 127.x.y.z address (port 80 as root,
#                                       a free high port otherwise), waits until it listens and writes
#                                       deployment.ini into the install folder
#   kvo_demo_host_wait_for_programs <install dir>
#                                       returns once no program of the install folder runs any more
#                                       (Main, and the update wizard or a Main it restarted)
#   kvo_demo_host_stop                  stops the host
KVO_DEMO_HOST_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
KVO_DEMO_ROOT=$(cd "$KVO_DEMO_HOST_DIR/../.." && pwd)
KVO_DEMO_HOST_PID=""
KVO_DEMO_HOST_LOG=""

# Writes deployment.ini from the demo template, with the FTP server's settings when there is one.
# The file holds the FTP password, so it is made anew readable by its owner alone. Every value is
# written in double quotes, which the programs take off, so that a password is read exactly as written.
kvo_demo_write_deployment() {
    local ini=$1 web_host=$2 ftp_host=$3 ftp_dir=$4
    rm -f "$ini"
    (
        umask 077
        local line
        while IFS= read -r line; do
            printf '%s\n' "$line"
            if [ "$line" = "[update]" ] && [ -n "$ftp_dir" ]; then
                printf 'ftp_host="%s"\nftp_user="kvo"\nftp_password="%s"\n' "$ftp_host" "$(cat "$ftp_dir/ftp-password")"
            fi
        done < <(sed "s|@WEB_HOST@|$web_host|" "$KVO_DEMO_ROOT/deploy/demo/deployment.ini.in") >"$ini"
    )
}

kvo_demo_host_start() {
    local install_dir=$1
    local port=0
    [ "$(id -u)" -eq 0 ] && port=80
    local address attempt
    KVO_DEMO_HOST_LOG=$(mktemp -d)/update-host.log
    # FTP needs port 21, as the wizard knows no other: the signed updates are served only as root.
    local ftp_args=() ftp_dir=""
    if [ "$port" -eq 80 ]; then
        ftp_dir=$(dirname "$KVO_DEMO_HOST_LOG")
        mkdir -p "$ftp_dir/ftp"
        head -c 18 /dev/urandom | base64 | tr -d '/+=' >"$ftp_dir/ftp-password"
        ftp_args=(--ftp-root "$ftp_dir/ftp" --ftp-user kvo --ftp-password-file "$ftp_dir/ftp-password")
    fi
    for attempt in 1 2 3 4 5; do
        address="127.$((RANDOM % 256)).$((RANDOM % 256)).$((RANDOM % 254 + 1))"
        /usr/bin/python3 "$KVO_DEMO_HOST_DIR/update_host.py" --address "$address" --http-port "$port" \
            --web-root "$KVO_DEMO_ROOT/deploy/demo/www" "${ftp_args[@]}" >"$KVO_DEMO_HOST_LOG" 2>&1 &
        KVO_DEMO_HOST_PID=$!
        local waited=0
        while [ $waited -lt 150 ] && kill -0 "$KVO_DEMO_HOST_PID" 2>/dev/null &&
            ! grep -qx READY "$KVO_DEMO_HOST_LOG"; do
            sleep 0.1
            waited=$((waited + 1))
        done
        if grep -qx READY "$KVO_DEMO_HOST_LOG"; then
            break
        fi
        kvo_demo_host_stop
    done
    if [ -z "$KVO_DEMO_HOST_PID" ]; then
        echo "The demo update host did not start:" >&2
        cat "$KVO_DEMO_HOST_LOG" >&2
        return 1
    fi
    local web_host
    web_host=$(sed -n 's/^HTTP \(.*\)$/\1/p' "$KVO_DEMO_HOST_LOG")
    [ "$port" -eq 80 ] && web_host=${web_host%:80}
    kvo_demo_write_deployment "$install_dir/deployment.ini" "$web_host" "$address" "$ftp_dir"
    if [ -n "$ftp_dir" ]; then
        "$KVO_DEMO_HOST_DIR/publish-demo.sh" "$install_dir" "$ftp_dir/ftp" "${KVO_SIGN_RELEASE:-$KVO_DEMO_ROOT/build/tools/bin/sign-release}"
    fi
    echo "Demo update host: http://$web_host/wexdal/Kvo/ (serving deploy/demo/www)"
}

# True while a process runs whose program file lies in the install folder (also one replaced by an
# update, whose link reads "<file> (deleted)"). One find over /proc's links, no process per entry, so
# a pass takes milliseconds and a program started meanwhile is not missed for long.
kvo_demo_programs_running() {
    local folder
    folder=$(cd "$1" && pwd -P)
    [ -n "$(find /proc/[0-9]*/exe -maxdepth 0 -lname "$folder/*" -print -quit 2>/dev/null)" ]
}

# A self-update hands over from program to program: Main ends and starts the wizard, whose "完成"
# starts the new Main and Restart as it ends. So the programs count as ended only when every check over
# KVO_DEMO_HOST_GRACE seconds (default 3) has found none.
kvo_demo_host_wait_for_programs() {
    local grace_checks=$((${KVO_DEMO_HOST_GRACE:-3} * 4)) empty=0
    while [ $empty -lt $grace_checks ]; do
        if kvo_demo_programs_running "$1"; then
            empty=0
        else
            empty=$((empty + 1))
        fi
        sleep 0.25
    done
}

kvo_demo_host_stop() {
    if [ -n "$KVO_DEMO_HOST_PID" ]; then
        kill "$KVO_DEMO_HOST_PID" 2>/dev/null || true
        wait "$KVO_DEMO_HOST_PID" 2>/dev/null || true
        KVO_DEMO_HOST_PID=""
    fi
}
