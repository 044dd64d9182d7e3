// The most characters each shared form field accepts. The back end checks its own limits and
// answers with its own message; these keep a field from taking far more than it can store.

export const FIELD_LIMITS = {
  businessName: 120,
  // Onboarding lets the name run longer; the back end answers a name it cannot keep.
  onboardingBusinessName: 240,
  personName: 120,
  email: 254,
  password: 256,
  phone: 30,
  country: 80,
  customBusinessType: 80,
  address: 1000,
} as const;
