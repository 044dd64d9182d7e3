(() => {
  "use strict";
  if (window.__QUILLON__) return;
  const channel = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.quillon;
  if (!channel) return;
  const invoke = (cmd, args) =>
    Promise.resolve()
      .then(() => channel.postMessage(JSON.stringify({ cmd: String(cmd), args: args === undefined ? {} : args })))
      .then((reply) => {
        // An answer arrives as the command's JSON text, a failure as {err: message}.
        if (typeof reply === "string") return JSON.parse(reply);
        throw reply.err;
      }, (failure) => {
        throw String(failure && failure.message ? failure.message : failure);
      });
  Object.defineProperty(window, "__QUILLON__", {
    value: Object.freeze({ desktop: true, invoke }),
    enumerable: false,
    configurable: false,
    writable: false,
  });
})();
