package com.quarnel.tesutil.tessel2.demo;

import com.quarnel.tesutil.tessel2.Tessel2MessageCatcher;

/**
 * Shows Java texts arriving on the standard error stream through the native message system.
 *
 * <p>Usage: {@code MessageDemo [diagLevel [debugLevels]]}, by default 2 (standard) and
 * {@code normal}, so that info, warning, error and debug texts are all written. The debug
 * levels are a list as the tool's {@code --debug} takes it, for example {@code javavm=verbose}
 * or {@code normal,javavm=off}.
 */
public final class MessageDemo {
    private MessageDemo() {}

    public static void main(String[] args) {
        int diagLevel = args.length > 0 ? Integer.parseInt(args[0]) : 2;
        String debugLevels = args.length > 1 ? args[1] : "normal";
        NativeHost.start(diagLevel, 1);
        NativeHost.setDebugLevels(debugLevels);

        Tessel2MessageCatcher catcher = new Tessel2MessageCatcher();
        System.out.println("Java texts sent through the native message system"
                + " (diagnostic level " + diagLevel + ", debug levels " + debugLevels
                + "); they appear on standard error:");
        System.out.flush();
        catcher.outputInfoMessageN("Info from Java: generating core fir_compiler_v7");
        catcher.outputWarningMessageN("Warning from Java: parameter 'Coefficients' has no value");
        catcher.outputErrorMessageN("Error from Java: cannot write output product");
        catcher.outputDebugMessageN("Debug from Java: session started");
        catcher.outputWarningMessageN("Texts are never formats: 100%s done, %d%n");
        catcher.outputInfoMessageN("Non-ASCII text: Gr\u00fc\u00dfe, \u00e9t\u00e9, \u6f22\u5b57");
    }
}
