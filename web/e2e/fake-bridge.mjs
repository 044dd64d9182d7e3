// A stand-in for the window shell's bridge, installed as the page's init script: it sets the
// desktop flag and answers the commands from a small in-page account model, recording every call
// in window.__QUILLON_CALLS__ so the tests can assert the exact arguments the page sent.

function installFakeBridge(options) {
  const clone = (value) => JSON.parse(JSON.stringify(value));
  const config = { portalUrl: 'https://portal.quillonapp.example/', googleClientId: '', updatePublicKey: 'k', updateChannel: 'stable' };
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
  const calls = [];
  window.__QUILLON_CALLS__ = calls;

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
        if (input.ownerName) state.user = Object.assign({}, state.user, { name: input.ownerName });
        return view('');
      default:
        throw 'Unknown account action.';
    }
  }

  function answer(name, args) {
    const key = name === 'account_action' ? `account_action:${args.action}` : name;
    if (failures[key]) throw failures[key];
    if (name === 'account_action') return account(args.action, args.input);
    if (name === 'check_update') return { currentVersion: '1.0.0', version: state.updateVersion, notes: null };
    if (name === 'auth_window') return null;
    if (name === 'get_snapshot') return { customers: [], invoices: [], payments: [], expenses: [] };
    if (name === 'workspace_data') return [];
    throw `Command ${name} not found`;
  }

  window.__QUILLON__ = {
    desktop: true,
    invoke(name, args) {
      calls.push({ name, args: clone(args) });
      const key = name === 'account_action' ? `account_action:${args.action}` : name;
      return new Promise((resolve, reject) => {
        setTimeout(() => {
          try {
            resolve(clone(answer(name, args)));
          } catch (failure) {
            reject(failure);
          }
        }, delays[key] || 0);
      });
    },
  };
}

export function fakeBridgeScript(options = {}) {
  return `(${installFakeBridge.toString()})(${JSON.stringify(options)});`;
}
