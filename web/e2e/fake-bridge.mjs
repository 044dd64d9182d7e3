// @ts-check
// A stand-in for the window shell's bridge, installed as the page's init script: it sets the
// desktop flag and answers the commands from a small in-page account model, recording every call
// in window.__QUILLON_CALLS__ so the tests can assert the exact arguments the page sent. Its
// answers are checked against the page's command table (the type check of `npm run typecheck`).

/** @typedef {import('../src/lib/ipc').Commands} Commands */
/** @typedef {import('../src/lib/types').AccountView} AccountView */
/** @typedef {import('../src/lib/types').User} User */
/**
 * @typedef {{
 *   state?: Partial<AccountState>,
 *   failures?: Record<string, string>,
 *   delays?: Record<string, number>,
 *   holds?: string[],
 * }} FakeBridgeOptions
 * @typedef {{
 *   user: User | null, needsOnboarding: boolean, businessName: string, phone: string, country: string,
 *   businessType: string, address: string, hasLocalPassword: boolean, mode: string, updateVersion: string | null,
 * }} AccountState
 */

/** @param {FakeBridgeOptions} options */
function installFakeBridge(options) {
  /** @type {<T>(value: T) => T} */
  const clone = (value) => JSON.parse(JSON.stringify(value));
  const config = { portalUrl: 'https://portal.quillonapp.example/', googleClientId: '', updatePublicKey: 'k', updateChannel: 'stable' };
  /** @type {AccountState} */
  const state = Object.assign(
    {
      user: null,
      needsOnboarding: false,
      businessName: '',
      phone: '',
      country: 'Sri Lanka',
      businessType: '',
      address: '',
      hasLocalPassword: false,
      mode: 'online',
      updateVersion: null,
    },
    options.state || {},
  );
  const failures = options.failures || {};
  const delays = options.delays || {};
  // Commands whose answers wait until the test lets them go (window.__QUILLON_RELEASE__(key)):
  // what the page shows meanwhile can be looked at for as long as the test needs.
  const held = new Set(options.holds || []);
  /** @type {Map<string, (() => void)[]>} */
  const waiting = new Map();
  /** @type {{ name: string, args: unknown }[]} */
  const calls = [];
  /** @type {any} */ (window).__QUILLON_CALLS__ = calls;
  /** @type {any} */ (window).__QUILLON_RELEASE__ = (/** @type {string} */ key) => {
    held.delete(key);
    for (const reply of waiting.get(key) || []) reply();
    waiting.delete(key);
  };

  /** @param {string} message @returns {AccountView} */
  function view(message) {
    return {
      config,
      installationId: 'test-installation',
      user: state.user,
      canWrite: !!state.user && !state.needsOnboarding,
      message: message || '',
      businessName: state.businessName,
      phone: state.phone,
      country: state.country,
      businessType: state.businessType,
      address: state.address,
      needsOnboarding: !!state.user && state.needsOnboarding,
      mode: state.mode,
      hasLocalPassword: state.hasLocalPassword,
      canResetLocalPassword: false,
    };
  }

  /**
   * @param {Commands['account_action']['args']['action']} action
   * @param {Record<string, any>} input
   * @returns {AccountView}
   */
  function account(action, input) {
    switch (action) {
      case 'status':
        return view('');
      case 'login':
      case 'signup':
      case 'google':
        state.user = { id: 'u-1', name: input.name || 'Maren Ostwick', email: input.email || 'maren@example.lk', picture: null };
        state.mode = 'online';
        if (action === 'signup') state.businessName = input.businessName;
        return view('');
      case 'local_login':
        state.user = { id: 'local-1', name: 'Maren Ostwick', email: input.email, picture: null };
        state.mode = 'offline';
        return view('Local workspace opened.');
      case 'logout':
        state.user = null;
        state.needsOnboarding = false;
        return view('You are signed out. Your records stay on this computer.');
      case 'complete_onboarding':
        Object.assign(state, {
          businessName: input.businessName,
          phone: input.phone,
          country: input.country,
          businessType: String(input.businessType).toLowerCase(),
          address: input.address,
          needsOnboarding: false,
        });
        if (input.ownerName && state.user) state.user = { ...state.user, name: input.ownerName };
        return view('');
      default:
        throw 'Unknown account action.';
    }
  }

  /** @type {{ [N in keyof Commands]?: (args: Commands[N]['args']) => Commands[N]['answer'] }} */
  const answers = {
    account_action: (args) => account(args.action, args.input),
    check_update: () => ({ currentVersion: '1.0.0', version: state.updateVersion, notes: null }),
    auth_window: () => null,
    get_snapshot: () => ({ customers: [], invoices: [], payments: [], expenses: [] }),
    workspace_data: () => [],
  };

  /** @param {string} name @param {any} args */
  function answer(name, args) {
    const key = name === 'account_action' ? `account_action:${args.action}` : name;
    if (failures[key]) throw failures[key];
    const command = /** @type {((args: unknown) => unknown) | undefined} */ (answers[/** @type {keyof Commands} */ (name)]);
    if (!command) throw `Command ${name} not found`;
    return command(args);
  }

  window.__QUILLON__ = {
    desktop: true,
    /** @param {string} name @param {any} args */
    invoke(name, args) {
      calls.push({ name, args: clone(args) });
      const key = name === 'account_action' ? `account_action:${args.action}` : name;
      return new Promise((resolve, reject) => {
        const reply = () =>
          setTimeout(() => {
            try {
              resolve(clone(answer(name, args)));
            } catch (failure) {
              reject(failure);
            }
          }, delays[key] || 0);
        if (held.has(key)) waiting.set(key, [...(waiting.get(key) || []), reply]);
        else reply();
      });
    },
  };
}

/** @param {FakeBridgeOptions} options */
export function fakeBridgeScript(options = {}) {
  return `(${installFakeBridge.toString()})(${JSON.stringify(options)});`;
}
