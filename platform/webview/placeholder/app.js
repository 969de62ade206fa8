// Shows that the bridge works even without the real page: the shell's version, if the
// program offers app_info.
const bridge = window.__TROVANTA__;
if (bridge) {
  bridge.invoke('app_info').then(
    (info) => {
      document.getElementById('version').textContent = 'Version ' + info.version;
    },
    () => {},
  );
}
