#!/usr/bin/env bash
# Peak memory of a JVM around one long text through each of the bridge's four methods: the
# rise of VmHWM across the call, with a MsgMan at standard level writing to standard error
# (pointed at /dev/null). The JNI's own copy of the text is one text's size; every further
# copy on the way adds one more.
#   bench/bridge_peak_memory.sh [BUILD_DIR [MiB]]   default build/default, 1024 MiB
# Needs a build with the Java side (a JDK at configure time).
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:-build/default}" && pwd)
mib=${2:-1024}
jars="$build/java/tesu-utilities-1.0.0.jar:$build/java/tesu-utilities-demo.jar"
# The libraries sit where an installation keeps them, <build>/lib or <build>/<libdir>.
library=$(find "$build" -name libTesu_Utilities.so -not -path '*/tests/*' | head -n 1)
host=$(find "$build" -name libTesuJavaHost.so | head -n 1)
for file in "$build/java/tesu-utilities-1.0.0.jar" "$library" "$host"; do
  [ -n "$file" ] && [ -e "$file" ] || { echo "missing ${file:-a library}: build the Java side first" >&2; exit 2; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat >"$work/BridgePeak.java" <<'EOF'
import com.quarnel.tesutil.tessel2.Tessel2MessageCatcher;
import com.quarnel.tesutil.tessel2.demo.NativeHost;
import java.nio.file.Files;
import java.nio.file.Paths;

public final class BridgePeak {
    static long peakKiB() throws Exception {
        for (String line : Files.readAllLines(Paths.get("/proc/self/status"))) {
            if (line.startsWith("VmHWM:")) {
                return Long.parseLong(line.replaceAll("[^0-9]", ""));
            }
        }
        return -1;
    }

    public static void main(String[] args) throws Exception {
        int length = (int) Math.min(Integer.MAX_VALUE - 8L, Long.parseLong(args[0]) << 20);
        NativeHost.start(2, 2); // standard diagnostics, debug lines at normal level
        Tessel2MessageCatcher catcher = new Tessel2MessageCatcher();
        String text = "x".repeat(length);
        catcher.outputInfoMessageN("warm up");
        long before = peakKiB();
        switch (args[1]) {
            case "info": catcher.outputInfoMessageN(text); break;
            case "warning": catcher.outputWarningMessageN(text); break;
            case "error": catcher.outputErrorMessageN(text); break;
            default: catcher.outputDebugMessageN(text); break;
        }
        long rise = peakKiB() - before;
        System.out.printf("%-8s %5d MiB text: peak +%d MiB (%.2f texts)%n", args[1], length >> 20,
                rise >> 10, rise * 1024.0 / length);
    }
}
EOF
javac -cp "$jars" -d "$work" "$work/BridgePeak.java"
heap=$((mib * 2 + 512))
for method in info warning error debug; do
  java "-Xmx${heap}m" -cp "$jars:$work" "-Dtesu.library=$library" \
    "-Dtesu.host.library=$host" BridgePeak "$mib" "$method" 2>/dev/null
done
