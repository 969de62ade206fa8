// The test page's own script (allowed by the policy, unlike inline script).
window.__appRan = true;
window.__violations = [];
document.addEventListener('securitypolicyviolation', (e) => {
  window.__violations.push({ directive: e.effectiveDirective || e.violatedDirective, blocked: e.blockedURI });
});

// Inline script added later is blocked too.
const s = document.createElement('script');
s.textContent = 'window.__dynamicInlineRan = true;';
document.head.appendChild(s);

// Loads an image and tells whether it arrived.
window.loadImage = (src) =>
  new Promise((resolve) => {
    const img = new Image();
    img.onload = () => resolve('loaded');
    img.onerror = () => resolve('blocked');
    img.src = src;
    document.body.appendChild(img);
  });

document.getElementById('state').textContent = 'ready';

// Steered by the harness through the program's environment (see test_app.cpp).
const T = window.__TROVANTA__;
T.invoke('sleep_long').catch(() => {});
T.invoke('e2e_mode').then((mode) => {
  if (mode.restart)
    T.invoke('plugin:process|restart').catch((e) => {
      document.title = 'restart failed: ' + e;
    });
});
