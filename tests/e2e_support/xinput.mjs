// Real key presses and clicks in a program's window under the test's X display (Node 20, no
// packages), through Debian's xdotool: the X server delivers them to the window as it does a
// user's, where WebDriver's actions and a page's own events would not take the engine's paths for
// keys (scrolling, focus order) and cannot open the toolkit's own pop-ups.
import { execFileSync } from 'node:child_process';

function xdotool(...args) {
  try {
    return execFileSync('xdotool', args, { encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] }).trim();
  } catch (e) {
    if (e.code === 'ENOENT') throw new Error('xdotool is missing (scripts/lib/packages.txt installs it)');
    throw e;
  }
}

// The visible window named exactly `title`, given the keyboard focus; without a window manager
// (Xvfb) nobody else gives it. Returns the functions that act in it:
// `key(...names)` presses each X key name in turn (such as "Next", "Tab", "shift+Tab",
// "Return"); `click(x, y)` moves the pointer to the screen point and clicks there; `done()` puts
// the pointer back where it was, so that it hovers over nothing else in the tests that follow on
// the same display.
export function inputTo(title) {
  const pattern = `^${title.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')}$`;
  const window = xdotool('search', '--onlyvisible', '--name', pattern).split('\n')[0];
  if (!window) throw new Error(`no visible window named ${title}`);
  const pointer = /x:(\d+) y:(\d+)/.exec(xdotool('getmouselocation'));
  xdotool('windowfocus', '--sync', window);
  return {
    done: () => {
      if (pointer) xdotool('mousemove', '--sync', pointer[1], pointer[2]);
    },
    key: (...names) => {
      for (const name of names) xdotool('key', '--clearmodifiers', name);
    },
    click: (x, y) => {
      xdotool('mousemove', '--sync', String(Math.round(x)), String(Math.round(y)));
      xdotool('click', '1');
    },
  };
}
